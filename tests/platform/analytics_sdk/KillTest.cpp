#include <gtest/gtest.h>

#include "analytics_killtest/KillTest.h"
#include "platform/prefs/PrefsTestSupport.h"

namespace {

// The game killed 20 times while it plays and sends (the full run is the analytics_killtest tool):
// every accepted event reaches the file or the collector, a duplicate only with the same id and text.
TEST(AnalyticsKillTest, KilledWhilePlayingAndSendingLosesNothing) {
    testing_support::TempFolder folder;
    analytics_killtest::Options o;
    o.childExecutable = SR_KILLTEST_EXECUTABLE;
    o.assetsFolder = SR_SOURCE_ASSETS_DIR;
    o.dataFolder = folder.path();
    o.kills = 20;
    o.seed = 20261223;
    o.maxDelayMillis = 60;
    const analytics_killtest::Report r = analytics_killtest::Run(o);
    for (const auto& p : r.problems)
        ADD_FAILURE() << p;
    EXPECT_EQ(r.kills, 20);
    EXPECT_EQ(r.lost, 0);
    EXPECT_GT(r.accepted, 0);
    EXPECT_GE(r.delivered, r.accepted);
    std::printf(
        "kills %d, accepted %lld, delivered %lld (collector %lld, level events %lld), duplicates %lld, "
        "lost %lld, %.1f s\n",
        r.kills, static_cast<long long>(r.accepted), static_cast<long long>(r.delivered),
        static_cast<long long>(r.viaCollector), static_cast<long long>(r.levelEvents),
        static_cast<long long>(r.duplicates), static_cast<long long>(r.lost), r.seconds);
}

} // namespace
