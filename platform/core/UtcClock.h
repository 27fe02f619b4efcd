#pragma once
// UtcClock: the current UTC date and time, in whole seconds since 1970-01-01 00:00:00 UTC, and its
// culture-independent text "MM/dd/yyyy HH:mm:ss" (24-hour clock, two digits each, four-digit year:
// 03/07/2024 14:05:09 for 7 March 2024). Tests and headless runs can set the clock and move it on;
// otherwise it follows the system clock (plus any Advance). Frame thread only.
#include <cstdint>
#include <string>
#include <string_view>

namespace engine {

struct UtcDateTime {
    int year = 1970, month = 1, day = 1; // month 1-12, day 1-31
    int hour = 0, minute = 0, second = 0;
};

class UtcClock {
public:
    static std::int64_t Now();
    // From now on the clock reads `secondsSinceEpoch` (moved on only by Advance).
    static void Set(std::int64_t secondsSinceEpoch);
    // Moves the clock on (time spent in the background).
    static void Advance(double seconds);
    // Back to the system clock, with no advance.
    static void UseSystemClock();

    static UtcDateTime ToDateTime(std::int64_t secondsSinceEpoch);
    static std::int64_t FromDateTime(const UtcDateTime& dateTime);
    static std::string Format(std::int64_t secondsSinceEpoch);
    // Reads the text written by Format (surrounding blanks allowed); false for anything else,
    // including impossible dates (02/30/2024).
    static bool Parse(std::string_view text, std::int64_t& secondsSinceEpoch);
};

} // namespace engine
