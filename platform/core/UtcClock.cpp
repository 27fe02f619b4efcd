/*
 * Keeps one process-wide clock as a base time plus an advance, and converts its seconds to and
 * from calendar fields and text. Now takes the base from Set if there was one, else from the
 * system clock. The conversions split seconds into days and time of day and leave the calendar to
 * two inverse day-count helpers.
 */
#include "platform/core/UtcClock.h"

#include <chrono>
#include <cstdio>
#include <optional>

namespace engine {

namespace {
struct ClockState {
    std::optional<std::int64_t> set;
    // Keeps fractions of a second, cut off only in Now, so two advances of 0.6 move the clock by
    // one second.
    double advanced = 0;
};
ClockState& State() {
    static ClockState s;
    return s;
}

// Days since 1970-01-01 of a civil date (proleptic Gregorian), and back.
std::int64_t DaysFromCivil(std::int64_t y, unsigned m, unsigned d) {
    // Years are counted from March, so January and February belong to the year before and a leap
    // day comes last. 7 March 2024 gives era 5, yoe 24, doy 6 and doe 8772: 5 * 146097 + 8772 -
    // 719468 = 19789 days.
    y -= m <= 2;
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}
void CivilFromDays(std::int64_t z, int& year, int& month, int& day) {
    z += 719468;
    // Integer division rounds towards zero, so negative days are shifted first; doe then stays
    // within 0 to 146096.
    const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = static_cast<unsigned>(z - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    year = static_cast<int>(static_cast<std::int64_t>(yoe) + era * 400 + (month <= 2));
}
int DaysInMonth(int y, int m) {
    static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
    return m == 2 && leap ? 29 : days[m - 1];
}
} // namespace

std::int64_t UtcClock::Now() {
    const ClockState& s = State();
    const std::int64_t base = s.set ? *s.set
                                    : std::chrono::duration_cast<std::chrono::seconds>(
                                          std::chrono::system_clock::now().time_since_epoch())
                                          .count();
    return base + static_cast<std::int64_t>(s.advanced);
}

void UtcClock::Set(std::int64_t secondsSinceEpoch) {
    State().set = secondsSinceEpoch;
    // An advance made earlier would otherwise shift the new time.
    State().advanced = 0;
}

void UtcClock::Advance(double seconds) {
    if (seconds > 0) State().advanced += seconds;
}

void UtcClock::UseSystemClock() {
    State() = ClockState{};
}

UtcDateTime UtcClock::ToDateTime(std::int64_t t) {
    std::int64_t days = t / 86400, rest = t % 86400;
    // Before 1970 the remainder can be negative, so a day is borrowed: -1 becomes day -1 with
    // 86399 seconds, 1969-12-31 23:59:59.
    if (rest < 0) rest += 86400, --days;
    UtcDateTime d;
    CivilFromDays(days, d.year, d.month, d.day);
    d.hour = static_cast<int>(rest / 3600);
    d.minute = static_cast<int>(rest / 60 % 60);
    d.second = static_cast<int>(rest % 60);
    return d;
}

std::int64_t UtcClock::FromDateTime(const UtcDateTime& d) {
    return DaysFromCivil(d.year, static_cast<unsigned>(d.month), static_cast<unsigned>(d.day)) * 86400 +
           d.hour * 3600 + d.minute * 60 + d.second;
}

std::string UtcClock::Format(std::int64_t t) {
    const UtcDateTime d = ToDateTime(t);
    char buf[64];
    std::snprintf(buf, sizeof buf, "%02d/%02d/%04d %02d:%02d:%02d", d.month, d.day, d.year, d.hour, d.minute,
                  d.second);
    return buf;
}

bool UtcClock::Parse(std::string_view text, std::int64_t& out) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
        text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t'))
        text.remove_suffix(1);
    if (text.size() != 19) return false;
    const char* pattern = "dd/dd/dddd dd:dd:dd";
    // Checking every character here lets num subtract '0' without checks of its own.
    for (std::size_t i = 0; i < 19; ++i) {
        const bool digit = text[i] >= '0' && text[i] <= '9';
        if (pattern[i] == 'd' ? !digit : text[i] != pattern[i]) return false;
    }
    auto num = [&](std::size_t at, std::size_t n) {
        int v = 0;
        for (std::size_t i = 0; i < n; ++i)
            v = v * 10 + (text[at + i] - '0');
        return v;
    };
    UtcDateTime d{num(6, 4), num(0, 2), num(3, 2), num(11, 2), num(14, 2), num(17, 2)};
    // The month is tested before DaysInMonth uses it as an index. On failure out keeps its old
    // value.
    if (d.month < 1 || d.month > 12 || d.day < 1 || d.day > DaysInMonth(d.year, d.month) || d.hour > 23 ||
        d.minute > 59 || d.second > 59)
        return false;
    out = FromDateTime(d);
    return true;
}

} // namespace engine
