#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <set>
#include <thread>

#include "analytics_killtest/Collector.h"
#include "platform/analytics_sdk/AnalyticsClient.h"
#include "platform/core/Log.h"
#include "platform/prefs/PrefsTestSupport.h"

using namespace engine::analytics;
using analytics_collector::Collector;
using analytics_collector::Mode;
using engine::LogCapture;
using engine::LogLevel;
using std::chrono::milliseconds;

namespace {

// How long a wait may take before the client counts as stuck. Only a cap: every wait ends as soon as
// its condition holds, and a loaded two-core machine under sanitizers needs many seconds for what
// takes milliseconds on a desk.
constexpr auto Patience = std::chrono::seconds(60);

ClientOptions Options(const std::filesystem::path& queue, std::unique_ptr<Transport> transport,
                      bool start = true) {
    ClientOptions o;
    o.queueFile = queue;
    o.transport = std::move(transport);
    o.batchSize = 7;
    o.initialBackoff = milliseconds(5);
    o.maxBackoff = milliseconds(40);
    o.startSender = start;
    return o;
}

HttpOptions QuickHttp() {
    HttpOptions h;
    h.connectTimeout = milliseconds(300);
    h.readTimeout = milliseconds(300);
    return h;
}

std::unique_ptr<Transport> Http(const Collector& c) {
    CollectorUrl url;
    std::string problem;
    EXPECT_TRUE(ParseCollectorUrl(c.Url(), url, problem)) << problem;
    return MakeHttpUploader(url, QuickHttp());
}

std::vector<std::string> FileLines(const std::filesystem::path& p) {
    std::ifstream in(p);
    std::vector<std::string> out;
    for (std::string line; std::getline(in, line);)
        out.push_back(line);
    return out;
}

// Checks that `lines` hold every accepted id, in acceptance order, a duplicate only as an exact copy.
void ExpectAllDelivered(const std::vector<std::string>& accepted, const std::vector<std::string>& lines) {
    std::map<std::string, std::string> byId;
    std::vector<std::string> order;
    for (const auto& line : lines) {
        const auto j = nlohmann::json::parse(line, nullptr, false);
        ASSERT_FALSE(j.is_discarded()) << line;
        const std::string id = j.at("id");
        if (auto [it, fresh] = byId.emplace(id, line); !fresh)
            EXPECT_EQ(it->second, line) << "a duplicate differs from its first copy";
        else
            order.push_back(id);
    }
    EXPECT_EQ(order, accepted);
}

TEST(AnalyticsClient, AcceptedEventsSurviveTheClientAndGoOutInOrder) {
    testing_support::TempFolder folder;
    const auto queue = folder.path() / "queue.sqlite";
    const auto file = folder.path() / "analytics.jsonl";
    std::vector<std::string> accepted;
    {
        AnalyticsClient client(Options(queue, MakeFileExporter(file), false));
        EXPECT_TRUE(client.IsDurable());
        for (int i = 0; i < 30; ++i)
            accepted.push_back(
                client.Accept("event", R"({"name":"E)" + std::to_string(i) + R"(","params":{}})"));
        EXPECT_EQ(client.QueueLength(), 30);
    }
    AnalyticsClient client(Options(queue, MakeFileExporter(file)));
    EXPECT_EQ(client.QueueLength(), 30);
    ASSERT_TRUE(client.WaitUntilDelivered(Patience));
    const auto lines = FileLines(file);
    ExpectAllDelivered(accepted, lines);
    ASSERT_EQ(lines.size(), 30u);
    const auto first = nlohmann::json::parse(lines[0]);
    EXPECT_EQ(first["type"], "event");
    EXPECT_EQ(first["name"], "E0");
    EXPECT_EQ(first["seq"], 1);
    EXPECT_EQ(std::string(first["time"]).back(), 'Z');
    EXPECT_EQ(lines[0].substr(0, 7), R"({"id":")");
    EXPECT_EQ(client.DeliveredCount(), 30);
}

TEST(AnalyticsClient, ALineCutShortByACrashIsEndedAndTheEventComesAgainWhole) {
    testing_support::TempFolder folder;
    const auto file = folder.path() / "analytics.jsonl";
    testing_support::WriteFile(file, R"({"id":"earlier","seq":1}
{"id":"cut","se)");
    AnalyticsClient client(Options(folder.path() / "q.sqlite", MakeFileExporter(file)));
    const std::string id = client.Accept("progression", R"({"status":"start","progression":"Level_0"})");
    ASSERT_TRUE(client.WaitUntilDelivered(Patience));
    const auto lines = FileLines(file);
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[1], R"({"id":"cut","se)");
    const auto j = nlohmann::json::parse(lines[2]);
    EXPECT_EQ(j["id"], id);
    EXPECT_EQ(j["progression"], "Level_0");
}

// The collector refuses, answers 500, hangs and drops the connection in turn while events are
// accepted; once it accepts again, every event arrives in order and none is lost.
TEST(AnalyticsClient, EveryCollectorFailureLosesNothing) {
    testing_support::TempFolder folder;
    Collector collector;
    AnalyticsClient client(Options(folder.path() / "q.sqlite", Http(collector)));
    std::vector<std::string> accepted;
    int n = 0;
    auto accept = [&](int count) {
        for (int i = 0; i < count; ++i)
            accepted.push_back(client.Accept("event", R"({"name":"N)" + std::to_string(n++) + R"("})"));
    };
    LogCapture log;
    accept(5);
    ASSERT_TRUE(client.WaitUntilDelivered(Patience));
    for (Mode mode : {Mode::Refuse, Mode::Fail500, Mode::Hang, Mode::Drop}) {
        collector.SetMode(mode);
        // Counted before the events go in: the sender may try the failing collector before accept()
        // returns, and a hanging collector answers no second connection while it hangs on the first.
        const auto requests = collector.Requests();
        accept(9);
        // Wait (on a busy machine too) until the failing collector has been tried at least twice.
        const std::int64_t tries = mode == Mode::Refuse ? 0 : mode == Mode::Hang ? 1 : 2;
        const auto deadline = std::chrono::steady_clock::now() + Patience;
        while (std::chrono::steady_clock::now() < deadline &&
               (client.LastProblem().empty() || collector.Requests() < requests + tries))
            std::this_thread::sleep_for(milliseconds(5));
        EXPECT_GT(client.QueueLength(), 0);
        EXPECT_FALSE(client.LastProblem().empty());
        EXPECT_GE(collector.Requests(), requests + tries) << "the batch was tried again";
        collector.SetMode(Mode::Accept);
        ASSERT_TRUE(client.WaitUntilDelivered(Patience)) << client.LastProblem();
    }
    ExpectAllDelivered(accepted, collector.Lines());
    EXPECT_TRUE(log.HasFragment(LogLevel::Warning, "cannot be delivered to " + collector.Url()));
    EXPECT_TRUE(log.HasFragment(LogLevel::Warning, "the collector answered 500"));
}

TEST(AnalyticsClient, ADamagedQueueIsMovedAsideAndANewOneStarts) {
    testing_support::TempFolder folder;
    const auto queue = folder.path() / "q.sqlite";
    testing_support::WriteFile(queue, std::string(8192, 'x'));
    LogCapture log;
    AnalyticsClient client(Options(queue, MakeFileExporter(folder.path() / "out.jsonl"), false));
    EXPECT_TRUE(client.IsDurable());
    EXPECT_TRUE(log.HasFragment(LogLevel::Error, "The analytics queue " + queue.string() + " is damaged"));
    bool aside = false;
    for (const auto& name : folder.FileNames())
        if (name.find("q.sqlite.damaged-") == 0) {
            aside = true;
            EXPECT_EQ(testing_support::ReadFile(folder.path() / name), std::string(8192, 'x'));
        }
    EXPECT_TRUE(aside);
    EXPECT_FALSE(client.Accept("event", "{}").empty());
    EXPECT_EQ(client.QueueLength(), 1);
}

TEST(AnalyticsClient, AnotherProgramsDatabaseIsNotTakenForAQueue) {
    testing_support::TempFolder folder;
    const auto queue = folder.path() / "q.sqlite";
    ASSERT_TRUE(
        testing_support::ExecSql(queue, "CREATE TABLE events(a, b); INSERT INTO events VALUES(1, 2)"));
    LogCapture log;
    AnalyticsClient client(Options(queue, MakeFileExporter(folder.path() / "out.jsonl"), false));
    EXPECT_TRUE(log.HasFragment(LogLevel::Error, "another kind of table"));
    EXPECT_EQ(client.QueueLength(), 0);
}

TEST(CollectorUrl, Parsing) {
    struct Case {
        const char* text;
        bool ok;
        const char* normalised;
    } cases[] = {
        {"http://127.0.0.1:8080/collect", true, "http://127.0.0.1:8080/collect"},
        {"http://localhost", true, "http://localhost:80/"},
        {"https://collector.example/v1/batch", true, "https://collector.example:443/v1/batch"},
        {"ftp://host/x", false, ""},
        {"127.0.0.1:8080", false, ""},
        {"http://:80/", false, ""},
        {"http://host:0/", false, ""},
        {"http://host:99999/", false, ""},
        {"http://host:8x/", false, ""},
        {"http://user:secret@host/", false, ""},
        {"http://host/a b", false, ""},
        {"http://host/\r\nX-Injected: 1", false, ""},
    };
    for (const Case& c : cases) {
        CollectorUrl url;
        std::string problem;
        EXPECT_EQ(ParseCollectorUrl(c.text, url, problem), c.ok) << c.text;
        if (c.ok)
            EXPECT_EQ(url.Text(), c.normalised);
        else
            EXPECT_NE(problem.find("is not a collector address"), std::string::npos) << problem;
    }
}

} // namespace
