#pragma once
// Profile: a static, tag-based stopwatch for measuring code sections by hand during development.
// StartProfile(tag) before a section, EndProfile(tag) after it, PrintResults() logs every tag's total
// and average. Frame thread only (static state, no locking).
#include <chrono>
#include <string>
#include <string_view>

class Profile {
public:
    using Clock = std::chrono::system_clock;
    using TimePoint = Clock::time_point;
    using Span = std::chrono::duration<double>;

    struct ProfilePoint {
        TimePoint lastRecorded{};
        Span totalTime{0};
        int totalCalls = 0;
    };

    static void StartProfile(std::string_view tag);
    // Logs "Can only end profiling for a tag which has already been started (tag was <tag>)" for an
    // unknown tag and changes nothing.
    static void EndProfile(std::string_view tag);
    static void Reset();
    // The summary text that PrintResults logs.
    static std::string ResultsText();
    static void PrintResults();
    // A fine-grained current UTC time: the last clock reading plus a monotonic stopwatch.
    static TimePoint UtcNow();
    // The tag's point, or null (tests and tools).
    static const ProfilePoint* Find(std::string_view tag);
};
