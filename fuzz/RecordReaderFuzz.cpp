#include <cstdlib>
#include <string_view>

#include "FuzzTargets.h"
#include "library/serialization/SerializationException.h"
#include "library/serialization/Serializer.h"

namespace fuzz {

int FuzzRecordReader(const std::uint8_t* data, std::size_t size) {
    using namespace TazuLabs::Serialization;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    SerializableStates states;
    try {
        states = Serializer::GetStateDictinaryFromSerializableString(text);
    } catch (const FormatException&) {
        return 0;
    }
    // Names and values of a record that read can never hold a separator, so it writes back.
    const std::string again = Serializer::GetSerializableStringFromStatesDictionary(states);
    if (!(Serializer::GetStateDictinaryFromSerializableString(again) == states)) std::abort();
    return 0;
}

} // namespace fuzz

FUZZ_TARGET(fuzz::FuzzRecordReader)
