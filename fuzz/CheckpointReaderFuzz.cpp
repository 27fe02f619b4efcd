/*
 * Feeds the raw fuzz bytes to the checkpoint parser as one text and drops the result. A
 * CheckpointFormatError counts as a normal rejection, while any other exception escapes to the
 * caller.
 */
#include <string_view>

#include "FuzzTargets.h"
#include "library/serialization/GameStateCheckpoint.h"

namespace fuzz {

int FuzzCheckpointReader(const std::uint8_t* data, std::size_t size) {
    using namespace TazuLabs::GameStateCheckpoint;
    try {
        const GameStateCheckpoint c =
            ReadGameStateCheckpoint(std::string_view(reinterpret_cast<const char*>(data), size), "fuzz.json");
        (void)c;
    } catch (const CheckpointFormatError&) {
    }
    return 0;
}

} // namespace fuzz

FUZZ_TARGET(fuzz::FuzzCheckpointReader)
