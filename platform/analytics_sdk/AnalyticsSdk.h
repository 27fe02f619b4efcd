#pragma once
// AnalyticsSdk: the process-wide front door of the outside analytics service, as the game's adapters
// see it. The app configures it once at start-up (data folder, transport); the adapters initialise it
// and send events. Until it is configured and initialised, events are kept in the recent list only
// (tests that run a scene without the app). Frame thread only.
#include <chrono>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <string>
#include <string_view>

namespace engine::analytics {
class AnalyticsClient;
}

namespace engine {

enum class ProgressionStatus { Start, Fail, Complete };

struct AnalyticsSdkConfig {
    std::filesystem::path dataFolder; // the queue and the default export file live here
    std::string collectorUrl;         // empty: events are exported to analytics.jsonl
};

class AnalyticsSdk {
public:
    static constexpr const char* QueueFileName = "analytics-queue.sqlite";
    static constexpr const char* ExportFileName = "analytics.jsonl";

    // Sets where events go; takes effect at the next Initialize(). False (with `problem`) for a bad
    // collector URL.
    static bool Configure(const AnalyticsSdkConfig& config, std::string& problem);
    // Opens the durable queue and starts delivering (once per run; later calls do nothing).
    static void Initialize();
    static bool IsInitialized();
    // Sends a progression event: status and progression id ("Level_0").
    static void AddProgressionEvent(ProgressionStatus status, std::string_view progressionId);
    // Sends a named event with its parameters (a JSON object's text).
    static void AddDesignEvent(std::string_view name, std::string_view parametersJson);
    // Sends one user property (valueJson: a JSON value's text).
    static void SetUserProperty(std::string_view key, std::string_view valueJson);
    // Stops delivering (waiting up to `drain` for the queue to empty) and closes the queue.
    static void Shutdown(std::chrono::milliseconds drain = std::chrono::milliseconds(0));

    // ---- inspection (debug overlay, tests) ----
    struct Recent {
        std::string id;   // empty when not written (SDK not initialised or the write failed)
        std::string line; // the event's fields as JSON
    };
    static const std::deque<Recent>& RecentEvents(); // newest last, at most 50
    static std::int64_t QueueLength();               // -1 when not initialised
    static analytics::AnalyticsClient* Client();     // null when not initialised
    static void ResetForTests();                     // shuts down and forgets the configuration
};

const char* ToString(ProgressionStatus status); // "start", "fail", "complete"

} // namespace engine
