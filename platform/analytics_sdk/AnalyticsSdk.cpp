/*
 * Keeps one process-wide analytics client and turns game events into a type plus the text of a
 * JSON object. Configure stores the settings, Initialize builds the transport and client from
 * them, and each event call goes through Send, which queues the event if a client exists and
 * records it in the recent list either way. All of it works on the single State object without
 * locks, so calls must come from one thread.
 */
#include "platform/analytics_sdk/AnalyticsSdk.h"

#include <memory>

#include "platform/analytics_sdk/AnalyticsClient.h"
#include "platform/core/Log.h"

namespace engine {

namespace {

struct SdkState {
    AnalyticsSdkConfig config;
    bool configured = false;
    analytics::CollectorUrl url;
    std::unique_ptr<analytics::AnalyticsClient> client;
    std::deque<AnalyticsSdk::Recent> recent;
};

SdkState& State() {
    static SdkState state;
    return state;
}

// Wraps a text in quotes and escapes quotes and backslashes, so a"b becomes "a\"b"; control
// characters are dropped.
std::string Quoted(std::string_view s) {
    std::string out = "\"";
    for (const char c : s) {
        if (c == '"' || c == '\\') out += '\\';
        if (static_cast<unsigned char>(c) < 0x20) continue; // ids and names hold no control characters
        out += c;
    }
    return out + "\"";
}

void Send(std::string_view type, const std::string& fields) {
    SdkState& s = State();
    AnalyticsSdk::Recent r;
    // fields must be an object's text. Its opening brace is cut and its closing one ends the line:
    // type user with {"key":"a"} gives {"type":"user","key":"a"}. A bare {} has size 2 and takes
    // the other branch, which adds no comma.
    r.line = "{\"type\":" + Quoted(type) + (fields.size() > 2 ? "," + fields.substr(1) : "}");
    if (s.client) r.id = s.client->Accept(type, fields);
    s.recent.push_back(std::move(r));
    while (s.recent.size() > 50)
        s.recent.pop_front();
}

} // namespace

const char* ToString(ProgressionStatus status) {
    switch (status) {
    case ProgressionStatus::Start:
        return "start";
    case ProgressionStatus::Fail:
        return "fail";
    case ProgressionStatus::Complete:
        return "complete";
    }
    return "start";
}

bool AnalyticsSdk::Configure(const AnalyticsSdkConfig& config, std::string& problem) {
    SdkState& s = State();
    // Parsed into a local first, so a bad address leaves the earlier configuration untouched.
    analytics::CollectorUrl url;
    if (!config.collectorUrl.empty() && !analytics::ParseCollectorUrl(config.collectorUrl, url, problem))
        return false;
    s.config = config;
    s.url = url;
    s.configured = true;
    return true;
}

void AnalyticsSdk::Initialize() {
    SdkState& s = State();
    if (s.client || !s.configured) return;
    analytics::ClientOptions options;
    options.queueFile = s.config.dataFolder / QueueFileName;
    options.transport = s.config.collectorUrl.empty()
                            ? analytics::MakeFileExporter(s.config.dataFolder / ExportFileName)
                            : analytics::MakeHttpUploader(s.url);
    // Read before options is moved into the client, which takes the transport with it.
    const std::string where = options.transport->Describe();
    s.client = std::make_unique<analytics::AnalyticsClient>(std::move(options));
    Log::Info("Analytics events go to " + where);
}

bool AnalyticsSdk::IsInitialized() {
    return State().client != nullptr;
}

void AnalyticsSdk::AddProgressionEvent(ProgressionStatus status, std::string_view progressionId) {
    Send("progression", std::string("{\"status\":\"") + ToString(status) +
                            "\",\"progression\":" + Quoted(progressionId) + "}");
}

void AnalyticsSdk::AddDesignEvent(std::string_view name, std::string_view parametersJson) {
    // The parameters go in unchanged, so they must be valid JSON; an empty text stands for an
    // empty object.
    Send("event", "{\"name\":" + Quoted(name) + ",\"params\":" +
                      (parametersJson.empty() ? std::string("{}") : std::string(parametersJson)) + "}");
}

void AnalyticsSdk::SetUserProperty(std::string_view key, std::string_view valueJson) {
    // The value is not quoted here: a string has to arrive with its own quotes, and an empty text
    // would leave the member without a value.
    Send("user", "{\"key\":" + Quoted(key) + ",\"value\":" + std::string(valueJson) + "}");
}

void AnalyticsSdk::Shutdown(std::chrono::milliseconds drain) {
    SdkState& s = State();
    if (!s.client) return;
    // Stopping here applies the caller's drain time; the client's destructor then finds no thread
    // left to stop. The configuration and recent list stay, so Initialize can open the queue
    // again.
    s.client->Stop(drain);
    s.client.reset();
}

const std::deque<AnalyticsSdk::Recent>& AnalyticsSdk::RecentEvents() {
    return State().recent;
}

std::int64_t AnalyticsSdk::QueueLength() {
    return State().client ? State().client->QueueLength() : -1;
}

analytics::AnalyticsClient* AnalyticsSdk::Client() {
    // The pointer is borrowed and dangles after Shutdown.
    return State().client.get();
}

void AnalyticsSdk::ResetForTests() {
    Shutdown();
    State() = SdkState{};
}

} // namespace engine
