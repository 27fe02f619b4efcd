// Every committed input of the asset-loader fuzz target (the game's own files as seeds, and what
// fuzzing kept) goes through the real loader and instantiation without a crash.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "FuzzTargets.h"
#include "platform/core/Log.h"

namespace {

TEST(AssetLoaderCorpus, ReplaysEveryInput) {
    int count = 0;
    for (const auto& entry : std::filesystem::directory_iterator(SR_FUZZ_CORPUS_DIR)) {
        std::ifstream in(entry.path(), std::ios::binary);
        const std::string bytes(std::istreambuf_iterator<char>(in), {});
        SCOPED_TRACE(entry.path().filename().string());
        EXPECT_EQ(fuzz::FuzzAssetLoader(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()),
                  0);
        ++count;
    }
    engine::Log::SetConsoleEnabled(true);
    EXPECT_GT(count, 10);
}

} // namespace
