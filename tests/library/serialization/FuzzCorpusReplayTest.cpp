/*
 * Runs each file of a corpus folder through the matching fuzz target as an ordinary test,
 * expecting 0 back.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "FuzzTargets.h"
#include "platform/core/Log.h"

namespace {

// corpus is both the folder name and the test name suffix, so it may hold just letters, digits and
// underscores.
struct Target {
    const char* corpus;
    int (*run)(const std::uint8_t*, std::size_t);
};
void PrintTo(const Target& t, std::ostream* os) {
    *os << t.corpus;
}

class FuzzCorpus : public ::testing::TestWithParam<Target> {};

// Every committed input (seeds and what fuzzing found) runs through its target without a crash or
// a broken property.
TEST_P(FuzzCorpus, ReplaysEveryInput) {
    // Keeps log output for malformed inputs off the console until the loop ends.
    engine::Log::SetConsoleEnabled(false);
    const std::filesystem::path folder = std::filesystem::path(SR_FUZZ_CORPUS_DIR) / GetParam().corpus;
    int count = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        // Binary mode keeps the bytes as stored, with no line-ending changes.
        std::ifstream in(entry.path(), std::ios::binary);
        const std::string bytes(std::istreambuf_iterator<char>(in), {});
        // Names the input file in a failure.
        SCOPED_TRACE(entry.path().filename().string());
        EXPECT_EQ(GetParam().run(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()), 0);
        ++count;
    }
    engine::Log::SetConsoleEnabled(true);
    // An empty folder would otherwise pass without running an input.
    EXPECT_GT(count, 0);
}

INSTANTIATE_TEST_SUITE_P(Targets, FuzzCorpus,
                         ::testing::Values(Target{"record_reader", &fuzz::FuzzRecordReader},
                                           Target{"value_readers", &fuzz::FuzzValueReaders},
                                           Target{"checkpoint_reader", &fuzz::FuzzCheckpointReader}),
                         [](const auto& info) { return std::string(info.param.corpus); });

} // namespace
