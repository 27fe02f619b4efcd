// prefs_killtest: runs the player-prefs kill test with many kills and prints the figures.
//   prefs_killtest [--kills N] [--seed S] [--max-delay-us U] [--folder DIR]
// Without --folder a fresh temporary folder is used and removed afterwards.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>

#include "prefs_killtest/KillTest.h"

int main(int argc, char** argv) {
    prefs_killtest::Options options;
    options.kills = 1000;
    bool ownFolder = true;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string flag = argv[i];
        const char* value = argv[i + 1];
        if (flag == "--kills")
            options.kills = std::atoi(value);
        else if (flag == "--seed")
            options.seed = static_cast<std::uint32_t>(std::strtoul(value, nullptr, 10));
        else if (flag == "--max-delay-us")
            options.maxDelayMicros = std::atoi(value);
        else if (flag == "--folder")
            options.folder = value, ownFolder = false;
        else {
            std::fprintf(stderr, "unknown option %s\n", flag.c_str());
            return 2;
        }
    }
    if (options.kills <= 0 || options.maxDelayMicros < 0) {
        std::fprintf(stderr, "--kills must be positive and --max-delay-us not negative\n");
        return 2;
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
    return r.valuesLost == 0 && r.problems.empty() && r.kills == options.kills ? 0 : 1;
}
