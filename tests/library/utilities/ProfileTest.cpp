/*
 * Checks a profiler that times named tags through start and end pairs. Its totals are shared
 * between tests, so each test begins with a reset. The report is checked piece by piece because
 * the measured times vary, and logged output is observed through a capture object.
 */
#include <gtest/gtest.h>

#include "library/utilities/Profile.h"
#include "platform/core/Log.h"

namespace {

TEST(Profile, ResultsTextAndPlurals) {
    Profile::Reset();
    Profile::StartProfile("once");
    Profile::EndProfile("once");
    // Both runs go into one entry, which is what brings up the plural "iterations"; the single run
    // above gets the singular.
    for (int i = 0; i < 2; ++i) {
        Profile::StartProfile("twice");
        Profile::EndProfile("twice");
    }
    // Stays open while the report is built: a tag without a finished run must not be listed.
    Profile::StartProfile("never ended");
    const std::string text = Profile::ResultsText();
    // With a start position of 0, rfind can match only at the beginning, so this is a prefix test.
    // It also pins "once" as the first entry.
    EXPECT_EQ(text.rfind("============================\n\t\t\t\tProfile "
                         "results:\n============================\n\nProfile once took ",
                         0),
              0u);
    EXPECT_NE(text.find(" seconds to complete over 1 iteration, averaging "), std::string::npos);
    EXPECT_NE(text.find("\nProfile twice took "), std::string::npos);
    EXPECT_NE(text.find(" over 2 iterations, averaging "), std::string::npos);
    EXPECT_EQ(text.find("never ended"), std::string::npos);
    EXPECT_NE(text.find(" seconds per call\n\n============================\n\t\tTotal runtime: "),
              std::string::npos);
    // 37 is 9 characters for the space, "seconds" and the newline, plus the 28 equals signs.
    EXPECT_EQ(text.substr(text.size() - 37), " seconds\n============================");
    // Nine decimals for times.
    const auto took = text.find("once took ") + 10;
    // The digits lie between the dot and the next space: with the dot at 1 and the space at 11, 11
    // - 1 - 1 gives 9.
    const auto dot = text.find('.', took);
    EXPECT_EQ(text.find(' ', took) - dot - 1, 9u);
    engine::LogCapture capture;
    Profile::PrintResults();
    // The whole report goes out as one entry, not one per line.
    EXPECT_EQ(capture.Count(engine::LogLevel::Info), 1u);
}

TEST(Profile, EndWithoutStartLogsAndChangesNothing) {
    Profile::Reset();
    engine::LogCapture capture;
    Profile::EndProfile("ghost");
    EXPECT_TRUE(
        capture.Has(engine::LogLevel::Error,
                    "Can only end profiling for a tag which has already been started (tag was ghost)"));
    // The failed end must not create an entry for the tag.
    EXPECT_EQ(Profile::Find("ghost"), nullptr);
}

TEST(Profile, UtcNowIsMonotonicOverShortSpans) {
    Profile::Reset();
    auto last = Profile::UtcNow();
    for (int i = 0; i < 1000; ++i) {
        const auto now = Profile::UtcNow();
        // Equal readings are allowed, since two calls may fall within one clock tick.
        EXPECT_GE(now, last);
        last = now;
    }
}

} // namespace
