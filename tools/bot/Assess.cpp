/*
 * Judges levels by starting copies of the bot executable, collecting what each prints and reading
 * the last JSON object line of it. AssessLevels starts one `--assess` process per level, while
 * AssessLevel plays a level run by run; both go through RunAll, which owns the processes and their
 * pipes. A level's row crosses the process boundary as text, so ToJson and FromJson have to agree
 * on its keys. RunAll waits for whichever child of the process ends, so no other code may be
 * waiting for children of its own meanwhile.
 */
#include "tools/bot/Assess.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <map>
#include <sstream>

#include <nlohmann/json.hpp>

// POSIX leaves this declaration to the program; Spawn hands it on so that a child runs in the
// bot's own environment.
extern char** environ;

namespace bot {
namespace {

// A child process of the bot whose standard output is collected.
struct Child {
    pid_t pid = -1;
    int out = -1;
};

// Starts `self` with its standard output on a pipe. A pid of -1 means nothing runs, but `out` may
// still be open then and is the caller's to close.
Child Spawn(const std::filesystem::path& self, const std::vector<std::string>& args) {
    Child child;
    int fds[2];
    // Close-on-exec keeps both ends out of the children; the copy that dup2 puts on standard
    // output does not carry the flag, so it stays open there.
    if (::pipe2(fds, O_CLOEXEC) != 0) return child;
    child.out = -1;
    // argv points into these strings, so `all` must stay unchanged until the spawn call has
    // returned.
    std::vector<std::string> all{self.string()};
    all.insert(all.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& a : all)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
    // The pid is unspecified after a failed spawn, so it is set back to the -1 that RunAll tests
    // for.
    if (::posix_spawn(&child.pid, self.c_str(), &actions, nullptr, argv.data(), environ) != 0) child.pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    ::close(fds[1]);
    child.out = fds[0];
    return child;
}

// Reads until every write end is closed, then closes `fd`, which it takes over. A read error other
// than an interruption ends the text at what has arrived.
std::string Drain(int fd) {
    std::string text;
    char buffer[4096];
    for (ssize_t n; (n = ::read(fd, buffer, sizeof buffer)) != 0;) {
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) break;
        text.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(fd);
    return text;
}

// Runs the children, `jobs` at a time; the outputs in the order of `runs` (empty for one that could
// not start or did not exit normally).
std::vector<std::string> RunAll(const std::filesystem::path& self,
                                const std::vector<std::vector<std::string>>& runs, int jobs) {
    std::vector<std::string> outputs(runs.size());
    std::map<pid_t, std::pair<std::size_t, int>> running; // pid -> (run, its output pipe)
    std::size_t next = 0;
    while (next < runs.size() || !running.empty()) {
        // Tops up to the limit before waiting; a `jobs` of 0 or less still runs one at a time.
        while (next < runs.size() && static_cast<int>(running.size()) < std::max(1, jobs)) {
            const Child child = Spawn(self, runs[next]);
            if (child.pid < 0) {
                if (child.out >= 0) ::close(child.out);
                // A run that could not start is passed over, and its place in `outputs` stays
                // empty.
                ++next;
                continue;
            }
            running.emplace(child.pid, std::make_pair(next++, child.out));
        }
        // When the remaining runs all failed to start there is no child to wait for.
        if (running.empty()) break;
        // Whichever child ends first; its output (a few lines) waits in the pipe.
        int status = 0;
        const pid_t pid = ::waitpid(-1, &status, 0);
        if (pid < 0) {
            if (errno == EINTR) continue;
            break;
        }
        const auto it = running.find(pid);
        if (it == running.end()) continue;
        std::string text = Drain(it->second.second);
        // Any normal exit counts, whatever its code; only a child ended by a signal loses its
        // text.
        if (WIFEXITED(status)) outputs[it->second.first] = std::move(text);
        running.erase(it);
    }
    return outputs;
}

// The last line starting with '{' decides, even if it is broken: a good object followed by a
// cut-off one gives null, as does text without such a line.
nlohmann::json LastJsonLine(const std::string& text) {
    std::istringstream lines(text);
    nlohmann::json last;
    for (std::string line; std::getline(lines, line);)
        if (!line.empty() && line.front() == '{') last = nlohmann::json::parse(line, nullptr, false);
    return last.is_discarded() ? nlohmann::json() : last;
}

std::vector<std::string> RunArgs(const AssessOptions& o, int index, std::uint32_t seed, bool passive) {
    std::vector<std::string> args{"--level",      std::to_string(index),       "--seed", std::to_string(seed),
                                  "--max-frames", std::to_string(o.maxFrames), "--json"};
    if (!o.assetsDir.empty()) args.insert(args.end(), {"--assets", o.assetsDir.string()});
    if (passive) args.push_back("--passive");
    return args;
}

} // namespace

LevelRow AssessLevel(const AssessOptions& o, int index) {
    LevelRow row;
    row.index = index;
    // Stops at the first win, so `wins` is 0 or 1. With seed 1 and 3 tries, a win on the second
    // run leaves tries at 2 and seed 3 unplayed.
    for (int t = 0; t < o.tries && row.wins == 0; ++t) {
        const std::string out =
            RunAll(o.self, {RunArgs(o, index, o.seed + static_cast<std::uint32_t>(t), false)}, 1)[0];
        const nlohmann::json run = LastJsonLine(out);
        // Counted before the result is looked at, so a run that ended without one uses up a try.
        ++row.tries;
        if (!run.is_object()) {
            row.problem = "a fighting run ended without a result (crashed?)";
            continue;
        }
        row.file = run.value("file", "");
        row.armed = run.value("armed", 0);
        row.frames = run.value("frames", 0);
        row.kills = run.value("kills", 0);
        row.health = run.value("health", 0.0f);
        if (run.value("outcome", "") == "won") row.wins = 1;
    }
    // A level whose enemies carry no gun cannot be lost by walking: the passive run would only
    // wait out its frames.
    // (When no fighting run said what the level holds, the passive run is played to find out.)
    if (row.armed > 0 || row.file.empty()) {
        // Played with the first seed, whichever seed won the fight.
        const nlohmann::json passive = LastJsonLine(RunAll(o.self, {RunArgs(o, index, o.seed, true)}, 1)[0]);
        row.passive = passive.is_object() ? passive.value("outcome", "?") : "crashed";
        // Matters when no fighting run reported: the verdict below depends on this count.
        if (passive.is_object()) row.armed = passive.value("armed", row.armed);
    } else {
        row.passive = "-";
    }
    // A missing win outweighs the passive result. With a win and 2 armed enemies, only "lost"
    // passes; "timeout" and "crashed" both fail. With none armed, the win is enough.
    if (row.wins == 0)
        row.problem = "the fighting bot did not win in " + std::to_string(row.tries) + " tries";
    else if (row.armed > 0 && row.passive != "lost")
        row.problem = "the passive bot, which never grabs, did not lose (" + row.passive +
                      "): the level does not need the fight";
    else
        row.problem.clear();
    row.ok = row.problem.empty();
    return row;
}

std::vector<LevelRow> AssessLevels(const AssessOptions& o, const std::vector<int>& indices, int jobs) {
    std::vector<std::vector<std::string>> runs;
    for (int index : indices) {
        std::vector<std::string> args{"--assess",
                                      "--level",
                                      std::to_string(index),
                                      "--seed",
                                      std::to_string(o.seed),
                                      "--tries",
                                      std::to_string(o.tries),
                                      "--max-frames",
                                      std::to_string(o.maxFrames),
                                      "--json"};
        if (!o.assetsDir.empty()) args.insert(args.end(), {"--assets", o.assetsDir.string()});
        runs.push_back(args);
    }
    // Output i belongs to indices[i] whatever order the children end in, which the loop below
    // relies on.
    const std::vector<std::string> outputs = RunAll(o.self, runs, jobs);
    std::vector<LevelRow> rows;
    for (std::size_t i = 0; i < indices.size(); ++i) {
        LevelRow row;
        // Null from an unusable output is dumped as "null", which FromJson refuses as no object.
        if (!FromJson(LastJsonLine(outputs[i]).dump(), row)) {
            row.index = indices[i];
            row.problem = "its assessment ended without a result (crashed?)";
        }
        rows.push_back(row);
    }
    return rows;
}

std::vector<std::string> RunBots(const std::filesystem::path& self,
                                 const std::vector<std::vector<std::string>>& runs, int jobs) {
    return RunAll(self, runs, jobs);
}

// Dumped without indentation, so the row stays on the single line that LastJsonLine looks for.
std::string ToJson(const LevelRow& r) {
    return nlohmann::json{{"index", r.index},   {"file", r.file},      {"tries", r.tries},
                          {"wins", r.wins},     {"frames", r.frames},  {"kills", r.kills},
                          {"health", r.health}, {"armed", r.armed},    {"passive", r.passive},
                          {"ok", r.ok},         {"problem", r.problem}}
        .dump();
}

// Both "index" and "ok" are required, which also turns away the result of a single play, as that
// has no "ok". Other keys may be absent and take defaults.
bool FromJson(const std::string& text, LevelRow& r) {
    const nlohmann::json j = nlohmann::json::parse(text, nullptr, false);
    if (!j.is_object() || !j.contains("index") || !j.contains("ok")) return false;
    // A key holding the wrong type throws here; `r` may then be partly overwritten although the
    // answer is false.
    try {
        r.index = j.at("index").get<int>();
        r.file = j.value("file", "");
        r.tries = j.value("tries", 0);
        r.wins = j.value("wins", 0);
        r.frames = j.value("frames", 0);
        r.kills = j.value("kills", 0);
        r.health = j.value("health", 0.0f);
        r.armed = j.value("armed", 0);
        r.passive = j.value("passive", "");
        r.ok = j.at("ok").get<bool>();
        r.problem = j.value("problem", "");
    } catch (const nlohmann::json::exception&) {
        return false;
    }
    return true;
}

std::string FormatTable(const std::vector<LevelRow>& rows) {
    std::string out;
    // Bounds each formatted line to 511 characters, however long the file name or problem is.
    char line[512];
    std::snprintf(line, sizeof line, "%-5s  %-24s  %-10s  %6s  %5s  %6s  %-8s  %s\n", "level", "file",
                  "wins/tries", "frames", "kills", "health", "passive", "verdict");
    out += line;
    int passed = 0;
    for (const LevelRow& r : rows) {
        passed += r.ok ? 1 : 0;
        const std::string wins = std::to_string(r.wins) + "/" + std::to_string(r.tries);
        const std::string verdict =
            r.ok ? (r.armed == 0 ? "ok (no armed enemy)" : "ok") : "FAIL: " + r.problem;
        // Levels are shown counted from 1: index 0 prints as level 1.
        std::snprintf(line, sizeof line, "%-5d  %-24s  %-10s  %6d  %5d  %6.1f  %-8s  %s\n", r.index + 1,
                      r.file.c_str(), wins.c_str(), r.frames, r.kills, static_cast<double>(r.health),
                      r.passive.c_str(), verdict.c_str());
        out += line;
    }
    // Without rows this reads "0 of 0 levels pass".
    std::snprintf(line, sizeof line, "%d of %zu levels pass\n", passed, rows.size());
    out += line;
    return out;
}

} // namespace bot
