/*
 * Kills a playing game again and again and checks that no analytics event it accepted gets lost.
 * Run starts this same program as a child through Spawn, and the child's RunChild plays frames and
 * writes each accepted id into a pipe. Listen and Reports read that pipe until the random moment
 * of the kill. After a last child has drained the queue, Collect merges the export file and the
 * collector's lines by id, and the accepted ids are looked up in the result. The data folder is
 * shared by all children, which is how events left by one reach a later one.
 */
#include "analytics_killtest/KillTest.h"

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <random>
#include <set>

#include "analytics_killtest/Collector.h"
#include "app/Startup.h"
#include "game/flow/GameManager.h"
#include "game/flow/LevelManager.h"
#include "platform/analytics_sdk/AnalyticsClient.h"
#include "platform/analytics_sdk/AnalyticsSdk.h"
#include "platform/core/Log.h"
#include "platform/core/Time.h"
#include "platform/input/Input.h"
#include "platform/render/RenderSystem.h"

namespace analytics_killtest {

namespace {

// A pipe may take only part of the text, so this loops until all is written. If the pipe fails,
// the child ends at once with status 4, because an unreported id would make the check meaningless.
void WriteAll(int fd, const std::string& text) {
    std::size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n <= 0) _exit(4);
        done += static_cast<std::size_t>(n);
    }
}

// One frame of play: the first touch starts the level; then every 20 frames the level is lost and
// replayed; every frame sends an event of its own.
void PlayFrame(GameRuntime& runtime, int frame) {
    if (frame == GameManager::FirstTouchFrame + 1) engine::Input::FeedPointerDown({270, 200});
    if (frame == GameManager::FirstTouchFrame + 3) engine::Input::FeedPointerUp({270, 200});
    if (frame > GameManager::FirstTouchFrame + 3 && frame % 20 == 0) {
        if (LevelManager* levels = LevelManager::Instance()) levels->OnLevelFailed();
        if (GameManager* game = GameManager::Instance()) game->OnReplay();
    }
    engine::AnalyticsSdk::AddDesignEvent("KillTestFrame", "{\"frame\":" + std::to_string(frame) + "}");
    runtime.loop.Step(1.0f / 60);
}

} // namespace

// Without drain this returns only when the start fails: 2 if the game does not start, 3 if there
// is no analytics client. Otherwise it plays until the parent kills it.
int RunChild(const std::filesystem::path& assets, const std::filesystem::path& data, const std::string& url,
             int reportFd, bool drain) {
    engine::Log::SetConsoleEnabled(false);
    AppOptions options;
    options.headless = true;
    options.assetsDir = assets;
    options.skipCutScene = true;
    options.dataDir = data;
    options.analyticsUrl = url;
    std::string error;
    auto runtime = StartGame(options, error);
    if (!runtime) return 2;
    engine::Time::UseManualRealtime(true);
    engine::RenderSystem::InstallNull(runtime->scene);
    runtime->loop.Step(1.0f / 60); // the analytics adapter's first frame opens the client
    engine::analytics::AnalyticsClient* client = engine::AnalyticsSdk::Client();
    if (!client) return 3;
    if (drain) {
        const bool empty = client->WaitUntilDelivered(std::chrono::seconds(60));
        StopGame(*runtime);
        return empty ? 0 : 1;
    }
    // Ids reach the parent only through this hook, so it is set before "R" tells the parent to
    // start the countdown to the kill.
    client->SetAcceptedHook([reportFd](const std::string& id) { WriteAll(reportFd, id + "\n"); });
    WriteAll(reportFd, "R\n");
    // Frame 1 was the step that opened the client.
    for (int frame = 2;; ++frame)
        PlayFrame(*runtime, frame);
}

namespace {

using analytics_collector::Collector;
using analytics_collector::Mode;

struct Child {
    pid_t pid = -1;
    int fd = -1;
};

// The pid stays negative when the pipe or the fork failed.
Child Spawn(const Options& o, const std::string& url, bool drain) {
    int fds[2];
    if (::pipe(fds) != 0) return {};
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(fds[0]);
        // The write end stays open across exec, so the child needs only its number on the command
        // line.
        const std::string fd = std::to_string(fds[1]);
        std::vector<std::string> args = {
            o.childExecutable.string(), "--child",     "--assets", o.assetsFolder.string(), "--data",
            o.dataFolder.string(),      "--report-fd", fd};
        // Without a URL the child's analytics go to the export file.
        if (!url.empty()) args.insert(args.end(), {"--url", url});
        if (drain) args.push_back("--drain");
        std::vector<char*> argv;
        for (auto& a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        ::execv(argv[0], argv.data());
        // Reached only if exec failed. _exit avoids running the parent's exit handlers in the
        // forked copy.
        _exit(127);
    }
    ::close(fds[1]);
    // With the parent's copy of the write end closed, the read end reports end of file as soon as
    // the child is gone.
    return {pid, fds[0]};
}

// Reads the child's reports: "R" once ready, then one accepted id per line.
struct Reports {
    std::string buffer;
    bool ready = false;
    std::vector<std::string> ids;
    // Does one read and returns false at the end of the pipe or on an error. An unfinished line
    // waits in the buffer: "R\nab\ncd" sets ready, stores "ab" and keeps "cd", so an id cut off by
    // the kill is never counted as accepted.
    bool Drain(int fd) {
        char chunk[8192];
        const ssize_t n = ::read(fd, chunk, sizeof chunk);
        if (n <= 0) return false;
        buffer.append(chunk, static_cast<std::size_t>(n));
        for (std::size_t nl; (nl = buffer.find('\n')) != std::string::npos; buffer.erase(0, nl + 1)) {
            const std::string line = buffer.substr(0, nl);
            if (line == "R")
                ready = true;
            else if (!line.empty())
                ids.push_back(line);
        }
        return true;
    }
};

// The delay starts at "R", so the kill falls into play and not into loading. Each wait for "R" is
// limited to 20 seconds, and a child that ends early stops the listening.
void Listen(int fd, Reports& r, std::chrono::milliseconds delay) {
    pollfd p{fd, POLLIN, 0};
    while (!r.ready)
        if (::poll(&p, 1, 20000) <= 0 || !r.Drain(fd)) return;
    const auto deadline = std::chrono::steady_clock::now() + delay;
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) return;
        // Reading goes on during the delay, since a full pipe would block the child inside its
        // hook.
        if (::poll(&p, 1, static_cast<int>(left.count())) > 0 && !r.Drain(fd)) return;
    }
}

struct Delivered {
    std::map<std::string, std::string> byId; // first copy of each id
    std::set<std::string> viaCollector;
};

void Collect(const std::string& line, bool fromCollector, Delivered& d, Report& report) {
    // Parsing without exceptions: a line cut short by a kill comes back as discarded and is
    // counted as torn.
    const auto j = nlohmann::json::parse(line, nullptr, false);
    if (j.is_discarded() || !j.is_object() || !j.contains("id") || !j["id"].is_string()) {
        ++report.tornLines;
        return;
    }
    const std::string id = j["id"];
    // The first copy of an id keeps its text, and later copies are compared with it. A differing
    // copy is reported as a problem as well as counted.
    if (auto [it, fresh] = d.byId.emplace(id, line); !fresh) {
        ++report.duplicates;
        if (it->second != line && report.problems.size() < 20)
            report.problems.push_back("two different events share the id " + id);
    } else if (j.value("type", "") == "progression") {
        ++report.levelEvents;
    }
    // Repeated copies also reach this, so an id found first in the file still counts as delivered
    // through the collector.
    if (fromCollector) d.viaCollector.insert(id);
}

} // namespace

Report Run(const Options& o) {
    Report report;
    const auto start = std::chrono::steady_clock::now();
    std::mt19937 rng(o.seed);
    std::uniform_int_distribution<int> delay(0, o.maxDelayMillis);
    Collector collector;
    // Accept appears three times, so about three children in seven meet a working collector. The
    // mode is drawn even for children that write to the file.
    const Mode modes[] = {Mode::Accept,  Mode::Accept, Mode::Accept, Mode::Refuse,
                          Mode::Fail500, Mode::Hang,   Mode::Drop};
    std::vector<std::string> accepted;
    for (int k = 0; k < o.kills; ++k) {
        collector.SetMode(modes[rng() % std::size(modes)]);
        const bool http = rng() % 2 == 0;
        Child child = Spawn(o, http ? collector.Url() : "", false);
        if (child.pid < 0) {
            report.problems.push_back("cannot start a child");
            break;
        }
        Reports reports;
        Listen(child.fd, reports, std::chrono::milliseconds(delay(rng)));
        ::kill(child.pid, SIGKILL);
        int status = 0;
        ::waitpid(child.pid, &status, 0);
        // Ids written just before the kill are still in the pipe. The child is dead, so these
        // reads finish the pipe and reach its end without blocking forever.
        while (reports.Drain(child.fd)) {
        }
        ::close(child.fd);
        ++report.kills;
        if (!reports.ready && report.problems.size() < 20)
            report.problems.push_back("child " + std::to_string(k) + " never became ready (status " +
                                      std::to_string(status) + ")");
        // The child has to die by a signal; a normal exit means that it stopped playing on its
        // own.
        if (!WIFSIGNALED(status) && report.problems.size() < 20)
            report.problems.push_back("child " + std::to_string(k) +
                                      " ended by itself: " + std::to_string(status));
        accepted.insert(accepted.end(), reports.ids.begin(), reports.ids.end());
    }
    // A last, peaceful run delivers whatever is still queued.
    collector.SetMode(Mode::Accept);
    Child last = Spawn(o, collector.Url(), true);
    // Nothing reads this child's pipe, which is fine because a draining child returns before it
    // sets the hook.
    int status = 0;
    ::waitpid(last.pid, &status, 0);
    ::close(last.fd);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        report.problems.push_back("the last run could not deliver the queue (status " +
                                  std::to_string(status) + ")");

    Delivered delivered;
    // Read only after the last child has exited, so the file is no longer growing.
    std::ifstream file(o.dataFolder / engine::AnalyticsSdk::ExportFileName);
    for (std::string line; std::getline(file, line);)
        Collect(line, false, delivered, report);
    for (const auto& line : collector.Lines())
        Collect(line, true, delivered, report);
    report.accepted = static_cast<std::int64_t>(accepted.size());
    report.delivered = static_cast<std::int64_t>(delivered.byId.size());
    report.viaCollector = static_cast<std::int64_t>(delivered.viaCollector.size());
    // An id that was delivered but not reported is no fault: a kill can fall between acceptance
    // and the report.
    for (const auto& id : accepted)
        if (!delivered.byId.count(id)) {
            ++report.lost;
            if (report.problems.size() < 20)
                report.problems.push_back("accepted event " + id + " was never delivered");
        }
    report.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    return report;
}

} // namespace analytics_killtest
