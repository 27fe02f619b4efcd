/*
 * Keeps a running total of time and calls per tag in one static State, reached through S().
 * StartProfile stamps a tag's point and EndProfile adds the time since that stamp, so the two are
 * used as a pair, start first. Both read the time from UtcNow, which adds steady-clock progress to
 * a system-clock reading. ResultsText turns the totals into text, and PrintResults logs it.
 */
#include "library/utilities/Profile.h"

#include <cstdio>
#include <optional>
#include <utility>
#include <vector>

#include "platform/core/Log.h"

namespace {

struct State {
    std::vector<std::pair<std::string, Profile::ProfilePoint>> profiles; // in first-use order
    Profile::TimePoint startTime = Profile::Clock::now();
    Profile::TimePoint syncTime{};
    std::optional<std::chrono::steady_clock::time_point> stopWatch;
    std::chrono::seconds maxIdle{10};
};

// The state is built on the first call, so startTime is the moment of first use until Reset
// replaces it.
State& S() {
    static State state;
    return state;
}

// Linear search by tag. The pointer leads into the vector, so adding a new tag or calling Reset
// can invalidate it.
Profile::ProfilePoint* Lookup(std::string_view tag) {
    for (auto& [name, point] : S().profiles)
        if (name == tag) return &point;
    return nullptr;
}

std::string Fixed(double value, int decimals) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.*f", decimals, value);
    return buffer;
}

} // namespace

Profile::TimePoint Profile::UtcNow() {
    State& s = S();
    const auto now = Clock::now();
    if (!s.stopWatch || s.startTime + s.maxIdle < now) { // resynchronise with the system clock
        s.syncTime = now;
        s.stopWatch = std::chrono::steady_clock::now();
    }
    return s.syncTime +
           std::chrono::duration_cast<Clock::duration>(std::chrono::steady_clock::now() - *s.stopWatch);
}

void Profile::StartProfile(std::string_view tag) {
    const TimePoint now = UtcNow();
    // Starting a known tag again overwrites its stamp, which drops the time since an unfinished
    // start but keeps the totals.
    if (ProfilePoint* p = Lookup(tag)) {
        p->lastRecorded = now;
        return;
    }
    ProfilePoint point;
    point.lastRecorded = now;
    S().profiles.emplace_back(std::string(tag), point);
}

void Profile::EndProfile(std::string_view tag) {
    ProfilePoint* p = Lookup(tag);
    if (!p) {
        engine::Log::Error("Can only end profiling for a tag which has already been started (tag was " +
                           std::string(tag) + ")");
        return;
    }
    p->totalTime += UtcNow() - p->lastRecorded;
    p->totalCalls += 1;
}

void Profile::Reset() {
    S().profiles.clear();
    S().startTime = Clock::now();
}

const Profile::ProfilePoint* Profile::Find(std::string_view tag) {
    return Lookup(tag);
}

std::string Profile::ResultsText() {
    std::string text =
        "============================\n\t\t\t\tProfile results:\n============================\n";
    for (const auto& [tag, p] : S().profiles) {
        // A tag that was started but never ended has no calls; skipping it also avoids a division
        // by zero in the average.
        if (p.totalCalls <= 0) continue;
        const double total = p.totalTime.count();
        text += "\nProfile " + tag + " took " + Fixed(total, 9) + " seconds to complete over " +
                std::to_string(p.totalCalls) + " iteration" + (p.totalCalls == 1 ? "" : "s") +
                ", averaging " + Fixed(total / p.totalCalls, 9) + " seconds per call";
    }
    const double runtime = Span(Clock::now() - S().startTime).count();
    text += "\n\n============================\n\t\tTotal runtime: " + Fixed(runtime, 3) +
            " seconds\n============================";
    return text;
}

void Profile::PrintResults() {
    engine::Log::Info(ResultsText());
}
