#pragma once
// The analytics kill test: the game runs headless in a child process, playing levels (start, fail,
// replay) and sending an event every frame, with its analytics going alternately to the file export
// and to a local collector that misbehaves in every way it can; the parent kills the child (SIGKILL)
// at random moments. Each child reports every event id the client accepted through a pipe. At the end
// a last child delivers what is still queued, and every accepted id must be in the file or at the
// collector, a duplicate only as an exact copy. Linux only (fork, exec).
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace analytics_killtest {

struct Options {
    std::filesystem::path childExecutable; // the analytics_killtest program (it has a child mode)
    std::filesystem::path assetsFolder;
    std::filesystem::path dataFolder; // empty at the start
    int kills = 500;
    std::uint32_t seed = 1;
    int maxDelayMillis = 250; // each child is killed after a uniform random delay up to this
};

struct Report {
    int kills = 0;
    std::int64_t accepted = 0;         // ids the children reported as accepted
    std::int64_t delivered = 0;        // distinct ids in the file and at the collector
    std::int64_t duplicates = 0;       // extra copies (same id, same text)
    std::int64_t lost = 0;             // accepted ids delivered nowhere
    std::int64_t tornLines = 0;        // lines of the file cut short by a kill (their event came again)
    std::int64_t viaCollector = 0;     // distinct ids delivered to the collector
    std::int64_t levelEvents = 0;      // distinct progression events delivered
    std::vector<std::string> problems; // the first few faults, in words
    double seconds = 0;
};

Report Run(const Options& options);

// The child's side: plays and sends until killed, reporting accepted ids to reportFd. With drain,
// it only delivers what is queued and exits 0 once the queue is empty (1 on a timeout).
int RunChild(const std::filesystem::path& assets, const std::filesystem::path& data, const std::string& url,
             int reportFd, bool drain);

} // namespace analytics_killtest
