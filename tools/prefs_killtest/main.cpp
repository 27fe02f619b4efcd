// prefs_killtest: runs the player-prefs kill test with many kills and prints the figures.
//   prefs_killtest [--kills N] [--seed S] [--max-delay-us U] [--folder DIR]
// Without --folder a fresh temporary folder is used and removed afterwards. Exits 0 only when
// nothing was lost and values were actually checked; 2 on a bad command line.
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>

#include "prefs_killtest/KillTest.h"

namespace {

const char* const Usage =
    "usage: prefs_killtest [--kills N] [--seed S] [--max-delay-us U] [--folder DIR]\n"
    "  --kills N         child processes to kill at random moments (default 1000, at least 1)\n"
    "  --seed S          seed of the random kill moments (default 1)\n"
    "  --max-delay-us U  longest time a child runs before its kill, in microseconds (default 15000)\n"
    "  --folder DIR      data folder of the store (default: a fresh temporary folder, removed after)\n";

// A whole decimal number in [min, max]; false otherwise.
bool ParseNumber(const char* text, long long min, long long max, long long& out) {
    errno = 0;
    char* end = nullptr;
    const long long v = std::strtoll(text, &end, 10);
    if (errno != 0 || end == text || *end != '\0' || v < min || v > max) return false;
    out = v;
    return true;
}

int BadUsage(const std::string& problem) {
    std::fprintf(stderr, "prefs_killtest: %s\n%s", problem.c_str(), Usage);
    return 2;
}

} // namespace

int main(int argc, char** argv) {
    prefs_killtest::Options options;
    options.kills = 1000;
    bool ownFolder = true;
    for (int i = 1; i < argc; ++i) {
        const std::string flag = argv[i];
        if (flag == "--help" || flag == "-h") {
            std::fputs(Usage, stdout);
            return 0;
        }
        if (flag != "--kills" && flag != "--seed" && flag != "--max-delay-us" && flag != "--folder")
            return BadUsage("unknown option '" + flag + "'");
        if (i + 1 >= argc) return BadUsage(flag + " needs a value");
        const char* value = argv[++i];
        long long n = 0;
        if (flag == "--folder") {
            if (!*value) return BadUsage("--folder needs a folder");
            options.folder = value;
            ownFolder = false;
        } else if (flag == "--kills") {
            if (!ParseNumber(value, 1, INT_MAX, n))
                return BadUsage("--kills must be a whole number of at least 1");
            options.kills = static_cast<int>(n);
        } else if (flag == "--seed") {
            if (!ParseNumber(value, 0, UINT32_MAX, n))
                return BadUsage("--seed must be a whole number 0..4294967295");
            options.seed = static_cast<std::uint32_t>(n);
        } else {
            if (!ParseNumber(value, 0, INT_MAX, n))
                return BadUsage("--max-delay-us must be a whole number of at least 0");
            options.maxDelayMicros = static_cast<int>(n);
        }
    }
    if (ownFolder)
        options.folder =
            std::filesystem::temp_directory_path() /
            ("prefs-killtest-" + std::to_string(getpid()) + "-" + std::to_string(std::random_device{}()));
    std::filesystem::create_directories(options.folder);
    const prefs_killtest::Report r = prefs_killtest::Run(options);
    std::printf("kills: %d\nwrites reported: %lld\nkills between commit and report: %lld\n"
                "values checked: %lld\nvalues lost: %lld\ntime: %.1f s\n",
                r.kills, static_cast<long long>(r.writesReported),
                static_cast<long long>(r.unreportedCommits), static_cast<long long>(r.valuesChecked),
                static_cast<long long>(r.valuesLost), r.seconds);
    for (const auto& p : r.problems)
        std::printf("problem: %s\n", p.c_str());
    if (ownFolder) std::filesystem::remove_all(options.folder);
    // A run that checked nothing (children killed before their first write) proves nothing.
    if (r.valuesChecked == 0 || r.writesReported == 0)
        std::printf("problem: no write was checked; use a longer --max-delay-us\n");
    const bool passed = r.valuesLost == 0 && r.problems.empty() && r.kills == options.kills &&
                        r.valuesChecked > 0 && r.writesReported > 0;
    return passed ? 0 : 1;
}
