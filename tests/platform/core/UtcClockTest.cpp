/*
 * Checks the UTC clock's text format in both directions, its manual setting and advancing, and the
 * manual realtime of Time.
 */
#include <gtest/gtest.h>

#include "platform/core/Time.h"
#include "platform/core/UtcClock.h"

using engine::UtcClock;

namespace {

// The cases include the epoch, a leap day and the last second of a year, where date arithmetic
// slips most easily.
TEST(UtcClock, TextIsCultureIndependentAndReadsBack) {
    struct Case {
        std::int64_t t;
        const char* text;
    } cases[] = {
        {0, "01/01/1970 00:00:00"},
        {1709820309, "03/07/2024 14:05:09"},
        {951782400, "02/29/2000 00:00:00"},
        {4102444799, "12/31/2099 23:59:59"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(UtcClock::Format(c.t), c.text);
        std::int64_t back = -1;
        EXPECT_TRUE(UtcClock::Parse(c.text, back)) << c.text;
        EXPECT_EQ(back, c.t) << c.text;
    }
    std::int64_t t = 0;
    // Surrounding spaces are accepted, but missing zeros, impossible dates, hour 24 and other
    // separators are refused.
    EXPECT_TRUE(UtcClock::Parse("  03/07/2024 14:05:09 ", t));
    for (const char* bad :
         {"", "3/7/2024 14:05:09", "02/30/2024 00:00:00", "13/01/2024 00:00:00", "03/07/2024 24:00:00",
          "03/07/2024T14:05:09", "2024-03-07 14:05:09", "03/07/2024 14:05:0x"})
        EXPECT_FALSE(UtcClock::Parse(bad, t)) << bad;
}

TEST(UtcClock, SetAndAdvanceForTestsAndBackgroundTime) {
    UtcClock::Set(1709820309);
    EXPECT_EQ(UtcClock::Now(), 1709820309);
    UtcClock::Advance(180.5);
    // 1709820309 + 180 gives this value; the extra half second doesn't show.
    EXPECT_EQ(UtcClock::Now(), 1709820489);
    // The set time is process-wide, so the system clock has to be restored for later tests.
    UtcClock::UseSystemClock();
    EXPECT_GT(UtcClock::Now(), 1700000000);

    engine::Time::Reset();
    engine::Time::UseManualRealtime(true);
    engine::Time::AdvanceRealtime(179);
    EXPECT_DOUBLE_EQ(engine::Time::RealtimeSinceStartup(), 179);
    engine::Time::Reset();
}

} // namespace
