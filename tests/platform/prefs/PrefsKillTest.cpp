#include <gtest/gtest.h>

#include "platform/prefs/PrefsTestSupport.h"
#include "prefs_killtest/KillTest.h"

namespace {

// 200 SIGKILLs at random moments of a child that writes in a loop: nothing reported is lost and the
// store is never half-written or unreadable.
TEST(PlayerPrefsKillTest, TwoHundredKillsLoseNothing) {
    testing_support::TempFolder folder;
    prefs_killtest::Options options;
    options.folder = folder.path();
    options.kills = 200;
    options.seed = 20240607;
    const prefs_killtest::Report r = prefs_killtest::Run(options);
    for (const auto& p : r.problems)
        ADD_FAILURE() << p;
    EXPECT_EQ(r.kills, 200);
    EXPECT_EQ(r.valuesLost, 0);
    EXPECT_GT(r.writesReported, 0);
    EXPECT_GT(r.valuesChecked, 0);
    std::printf("kills %d, writes reported %lld, values checked %lld, values lost %lld, %.1f s\n", r.kills,
                static_cast<long long>(r.writesReported), static_cast<long long>(r.valuesChecked),
                static_cast<long long>(r.valuesLost), r.seconds);
}

} // namespace
