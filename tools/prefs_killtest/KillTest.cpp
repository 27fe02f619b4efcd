#include "prefs_killtest/KillTest.h"

#include <poll.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <deque>
#include <map>
#include <random>
#include <variant>

#include "platform/core/Log.h"
#include "platform/prefs/PlayerPrefs.h"

namespace prefs_killtest {
namespace {

using engine::PlayerPrefs;
using Value = std::variant<int, float, std::string>;
using Model = std::map<std::string, Value>;

constexpr int Slots = 16;
constexpr const char* CounterKey = "counter";

std::string Slot(const char* prefix, std::int64_t slot) {
    return std::string(prefix) + std::to_string(slot);
}
std::string TextOf(std::int64_t i) {
    return std::string(std::size_t(i * 37 % 500), char('a' + i % 26)) + std::to_string(i);
}

// The changes of write number i, applied to the store or to the model alike.
template <class Sink> void Iteration(std::int64_t i, Sink& sink) {
    const std::int64_t slot = i % Slots;
    if (i % 501 == 0) sink.DeleteAll();
    sink.Set(Slot("int/", slot), Value(static_cast<int>(i)));
    sink.Set(Slot("float/", slot), Value(static_cast<float>(i) * 0.25f));
    sink.Set(Slot("text/", slot), Value(TextOf(i)));
    if (i % 7 == 0) sink.Delete(Slot("text/", (slot + 3) % Slots));
    sink.Set(CounterKey, Value(static_cast<int>(i)));
}

struct StoreSink {
    void DeleteAll() { PlayerPrefs::DeleteAll(); }
    void Delete(const std::string& key) { PlayerPrefs::DeleteKey(key); }
    void Set(const std::string& key, const Value& v) {
        if (auto* n = std::get_if<int>(&v))
            PlayerPrefs::SetInt(key, *n);
        else if (auto* f = std::get_if<float>(&v))
            PlayerPrefs::SetFloat(key, *f);
        else
            PlayerPrefs::SetString(key, std::get<std::string>(v));
    }
};

struct ModelSink {
    Model& model;
    void DeleteAll() { model.clear(); }
    void Delete(const std::string& key) { model.erase(key); }
    void Set(const std::string& key, const Value& v) { model[key] = v; }
};

void Tell(int fd, std::int64_t value) {
    if (write(fd, &value, sizeof value) != sizeof value) _exit(4);
}

// Reports -i before asking for write i (so no commit is ever unannounced) and i once it is durable.
// Most writes go through the writer thread in the background, as the game's win does (several in
// flight, coalesced); every fifth waits, as Save() does.
[[noreturn]] void RunChild(const std::filesystem::path& folder, int reportFd) {
    engine::Log::SetConsoleEnabled(false);
    if (!PlayerPrefs::Open(folder)) _exit(2);
    Tell(reportFd, 0); // ready: the parent starts its random delay from here
    StoreSink sink;
    std::deque<std::pair<std::int64_t, PlayerPrefs::SaveTicket>> inFlight;
    for (std::int64_t i = PlayerPrefs::GetInt(CounterKey, 0) + 1;; ++i) {
        Iteration(i, sink);
        Tell(reportFd, -i);
        if (i % 5 == 0) {
            if (!PlayerPrefs::Save()) _exit(3);
            inFlight.clear(); // all before it are durable too
            Tell(reportFd, i);
            continue;
        }
        const PlayerPrefs::SaveTicket ticket = PlayerPrefs::SaveInBackground();
        if (ticket == 0) _exit(3);
        inFlight.emplace_back(i, ticket);
        while (!inFlight.empty()) {
            const auto [n, t] = inFlight.front();
            if (!PlayerPrefs::IsDurable(t)) {
                if (inFlight.size() <= 8) break;
                if (!PlayerPrefs::WaitUntilWritten(t)) _exit(3);
            }
            Tell(reportFd, n);
            inFlight.pop_front();
        }
    }
}

// What the parent has heard from one child.
struct Reports {
    std::string buffer;
    bool ready = false;         // the child has opened the store
    std::int64_t last = 0;      // the last write reported durable
    std::int64_t requested = 0; // the last write asked for
    std::int64_t count = 0;     // writes reported durable
};

// Reads whole reports from the pipe (0 = ready, then write numbers); returns false at end of file.
bool Drain(int fd, Reports& r) {
    char chunk[4096];
    const ssize_t n = read(fd, chunk, sizeof chunk);
    if (n <= 0) return false;
    r.buffer.append(chunk, std::size_t(n));
    while (r.buffer.size() >= sizeof(std::int64_t)) {
        std::int64_t value = 0;
        std::memcpy(&value, r.buffer.data(), sizeof value);
        r.buffer.erase(0, sizeof value);
        if (value == 0) {
            r.ready = true;
        } else if (value < 0) {
            r.requested = -value;
        } else {
            r.last = value;
            ++r.count;
        }
    }
    return true;
}

// Waits until the child is ready (or gone), then reads reports for `delay`.
void Listen(int fd, Reports& r, std::chrono::microseconds delay) {
    pollfd p{fd, POLLIN, 0};
    while (!r.ready)
        if (poll(&p, 1, 10000) <= 0 || !Drain(fd, r)) return;
    const auto deadline = std::chrono::steady_clock::now() + delay;
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() < 0) return;
        if (poll(&p, 1, int(left.count())) > 0 && !Drain(fd, r)) return;
        if (left.count() == 0) return;
    }
}

std::string IntegrityCheck(const std::filesystem::path& file) {
    sqlite3* db = nullptr;
    std::string result = "cannot open";
    if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* s = nullptr;
        if (sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &s, nullptr) == SQLITE_OK &&
            sqlite3_step(s) == SQLITE_ROW)
            result = reinterpret_cast<const char*>(sqlite3_column_text(s, 0));
        sqlite3_finalize(s);
    }
    sqlite3_close(db);
    return result;
}

class Checker {
public:
    explicit Checker(Report& report) : _report(report) {}

    void Problem(const std::string& text) {
        if (_report.problems.size() < 20) _report.problems.push_back(text);
    }

    // Compares the open store with the state after `writes` writes.
    void Compare(std::int64_t writes) {
        if (writes < _modelWrites) { // only after a loss: rebuild
            _model.clear();
            _modelWrites = 0;
        }
        ModelSink sink{_model};
        for (; _modelWrites < writes;)
            Iteration(++_modelWrites, sink);
        for (const auto& [key, value] : _model) {
            ++_report.valuesChecked;
            if (!Matches(key, value)) {
                ++_report.valuesLost;
                Problem("after write " + std::to_string(writes) + " the entry '" + key +
                        "' is not as written");
            }
        }
        for (const char* prefix : {"int/", "float/", "text/"})
            for (int slot = 0; slot < Slots; ++slot)
                if (const std::string key = Slot(prefix, slot);
                    !_model.count(key) && PlayerPrefs::HasKey(key))
                    Problem("after write " + std::to_string(writes) + " the deleted entry '" + key +
                            "' is back");
    }

private:
    static bool Matches(const std::string& key, const Value& v) {
        if (!PlayerPrefs::HasKey(key)) return false;
        if (auto* n = std::get_if<int>(&v)) return PlayerPrefs::GetInt(key, *n + 1) == *n;
        if (auto* f = std::get_if<float>(&v)) return PlayerPrefs::GetFloat(key, *f + 1) == *f;
        return PlayerPrefs::GetString(key, "\x01") == std::get<std::string>(v);
    }

    Report& _report;
    Model _model;
    std::int64_t _modelWrites = 0;
};

} // namespace

Report Run(const Options& options) {
    Report report;
    Checker checker(report);
    std::mt19937 rng(options.seed);
    std::uniform_int_distribution<int> delay(0, options.maxDelayMicros);
    const auto start = std::chrono::steady_clock::now();
    const std::filesystem::path file = options.folder / PlayerPrefs::FileName;
    PlayerPrefs::Close();
    std::int64_t confirmed = 0; // writes known to be on disk
    for (int k = 0; k < options.kills; ++k) {
        int fds[2];
        if (pipe(fds) != 0) {
            checker.Problem("pipe failed");
            break;
        }
        const pid_t pid = fork();
        if (pid == 0) {
            close(fds[0]);
            RunChild(options.folder, fds[1]);
        }
        close(fds[1]);
        Reports reports;
        reports.last = reports.requested = confirmed;
        Listen(fds[0], reports, std::chrono::microseconds(delay(rng)));
        kill(pid, SIGKILL);
        int status = 0;
        waitpid(pid, &status, 0);
        while (Drain(fds[0], reports)) {
        }
        close(fds[0]);
        ++report.kills;
        report.writesReported += reports.count;
        const std::int64_t last = reports.last;
        if (!WIFSIGNALED(status))
            checker.Problem("child " + std::to_string(k) + " ended by itself: " + std::to_string(status));

        engine::LogCapture log;
        if (!PlayerPrefs::Open(options.folder) || log.Count(engine::LogLevel::Error) != 0) {
            checker.Problem("kill " + std::to_string(k) + ": the store did not reopen cleanly");
            break;
        }
        const std::int64_t stored = PlayerPrefs::GetInt(CounterKey, 0);
        if (stored < last) {
            report.valuesLost += last - stored;
            checker.Problem("kill " + std::to_string(k) + ": write " + std::to_string(last) +
                            " was reported but the store holds " + std::to_string(stored));
        } else if (stored > reports.requested) {
            checker.Problem("kill " + std::to_string(k) + ": the store holds write " +
                            std::to_string(stored) + " but only " + std::to_string(reports.requested) +
                            " were asked for");
        }
        report.unreportedCommits += stored > last;
        checker.Compare(stored);
        confirmed = stored;
        PlayerPrefs::Close();
        if (const std::string integrity = IntegrityCheck(file); integrity != "ok")
            checker.Problem("kill " + std::to_string(k) + ": integrity check says " + integrity);
    }
    report.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    return report;
}

} // namespace prefs_killtest
