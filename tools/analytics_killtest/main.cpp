// analytics_killtest: kills the game many times while it plays and sends analytics, then checks that
// every accepted event was delivered (to analytics.jsonl or the local collector).
//   analytics_killtest [--kills N] [--seed S] [--max-delay-ms D] [--assets DIR] [--folder DIR]
// Without --folder a fresh temporary folder is used and removed afterwards. Exit code 0 when nothing
// was lost, 1 otherwise, 2 on bad options. (--child is the mode the test starts itself in.)
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>

#include "analytics_killtest/KillTest.h"

namespace {
void Usage() {
    std::puts(
        "usage: analytics_killtest [--kills N] [--seed S] [--max-delay-ms D] [--assets DIR] [--folder DIR]");
}
} // namespace

// Parses one set of options for both roles, the parent that runs the test and the child that
// plays. The child's result from RunChild becomes its exit code, which the parent reads.
int main(int argc, char** argv) {
    analytics_killtest::Options o;
    // Resolves the link to the real path of the running program, so the children run the same
    // executable whatever the working directory is.
    o.childExecutable = std::filesystem::canonical("/proc/self/exe");
    o.assetsFolder = SR_SOURCE_ASSETS_DIR;
    // ownFolder stays true only while no folder is named, and it alone allows the removal at the
    // end. A folder given by the caller is kept.
    bool child = false, drain = false, ownFolder = true;
    std::string url;
    int reportFd = -1;
    for (int i = 1; i < argc; ++i) {
        const std::string flag = argv[i];
        const char* value = i + 1 < argc ? argv[i + 1] : nullptr;
        // Reads the value after the flag and steps past it only on success. A missing value,
        // trailing characters, a negative number or one above a thousand million gives false, so
        // "--kills 12x" matches no branch below and ends as a bad option.
        auto number = [&](int& out) {
            char* end = nullptr;
            const long v = value ? std::strtol(value, &end, 10) : 0;
            if (!value || *end || v < 0 || v > 1000000000) return false;
            out = static_cast<int>(v);
            ++i;
            return true;
        };
        // number() fills an int, so the seed is read here and then converted.
        int seed = 0;
        if (flag == "--child") {
            child = true;
        } else if (flag == "--drain") {
            drain = true;
        } else if (flag == "--help") {
            Usage();
            return 0;
        } else if ((flag == "--kills" && number(o.kills)) ||
                   (flag == "--max-delay-ms" && number(o.maxDelayMillis)) ||
                   (flag == "--report-fd" && number(reportFd))) {
        } else if (flag == "--seed" && number(seed)) {
            o.seed = static_cast<std::uint32_t>(seed);
        } else if ((flag == "--assets" || flag == "--data" || flag == "--folder" || flag == "--url") &&
                   value) {
            ++i;
            if (flag == "--assets") o.assetsFolder = value;
            if (flag == "--data" || flag == "--folder") o.dataFolder = value, ownFolder = false;
            if (flag == "--url") url = value;
        } else {
            std::fprintf(stderr, "analytics_killtest: bad option %s\n", flag.c_str());
            Usage();
            return 2;
        }
    }
    // Comes before the checks and the folder set-up below, which concern the parent only.
    if (child) return analytics_killtest::RunChild(o.assetsFolder, o.dataFolder, url, reportFd, drain);
    // number() lets 0 through, but a test without kills would prove nothing.
    if (o.kills <= 0) {
        std::fprintf(stderr, "analytics_killtest: --kills must be positive\n");
        return 2;
    }
    // The process id and a random number keep runs at the same time, or after an aborted one, out
    // of each other's folders.
    if (ownFolder)
        o.dataFolder =
            std::filesystem::temp_directory_path() /
            ("analytics-killtest-" + std::to_string(getpid()) + "-" + std::to_string(std::random_device{}()));
    std::filesystem::create_directories(o.dataFolder);
    const analytics_killtest::Report r = analytics_killtest::Run(o);
    // The casts match %lld, since std::int64_t need not be long long.
    std::printf(
        "kills: %d\nevents accepted: %lld\nevents delivered: %lld (%lld through the collector, %lld level "
        "events)\nduplicates (same id and text): %lld\ntorn file lines (sent again): %lld\nlost: %lld\n"
        "time: %.1f s\n",
        r.kills, static_cast<long long>(r.accepted), static_cast<long long>(r.delivered),
        static_cast<long long>(r.viaCollector), static_cast<long long>(r.levelEvents),
        static_cast<long long>(r.duplicates), static_cast<long long>(r.tornLines),
        static_cast<long long>(r.lost), r.seconds);
    for (const auto& p : r.problems)
        std::printf("problem: %s\n", p.c_str());
    if (ownFolder) std::filesystem::remove_all(o.dataFolder);
    // Zero losses are not enough: all kills must have happened and at least one event must have
    // been accepted, or a run that tested nothing would pass.
    return r.lost == 0 && r.problems.empty() && r.kills == o.kills && r.accepted > 0 ? 0 : 1;
}
