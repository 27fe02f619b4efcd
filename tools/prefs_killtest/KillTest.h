#pragma once
// The player-prefs kill test: a child process sets values and writes them to disk in a loop (most
// writes in the background through the store's writer thread, every fifth waiting), reporting each
// write asked for and each write known durable through a pipe; the parent kills it (SIGKILL) at random
// moments, reopens the store and checks that every reported write is there, that the store equals the state
// after a whole number of writes (nothing half-written), and that SQLite finds the database consistent. Linux
// only (fork). Not thread-safe: uses the process-wide store.
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace prefs_killtest {

struct Options {
    std::filesystem::path folder; // data folder of the store (empty at the start)
    int kills = 200;
    std::uint32_t seed = 1;
    int maxDelayMicros = 15000; // each child is killed after a uniform random delay up to this
};

struct Report {
    int kills = 0;
    std::int64_t writesReported = 0;    // writes the children reported as completed
    std::int64_t unreportedCommits = 0; // kills that fell between a commit and its durable report
    std::int64_t valuesChecked = 0;     // entries compared after the kills
    std::int64_t valuesLost = 0;        // reported writes missing or entries not as written
    std::vector<std::string> problems;  // the first few faults, in words
    double seconds = 0;
};

Report Run(const Options& options);

} // namespace prefs_killtest
