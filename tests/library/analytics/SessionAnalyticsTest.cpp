/*
 * Plays whole launches of a scene with the session, ad, purchase, user and custom event
 * dispatchers, and compares what their listeners record. Events come from the debug ad and
 * purchase managers, the fakes, simulated time in the background and the quit in the run's
 * destructor. Providers save their data to the store, so a later run on the same folder reports
 * what the earlier one left behind. The UTC clock is fixed by the fixture, and the recorded lines
 * are filtered by prefix because one action can reach several dispatchers.
 */
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>

#include "AnalyticsScene.h"
#include "library/analytics/PurchaseUserAnalytics.h"
#include "platform/core/Log.h"
#include "platform/core/UtcClock.h"

using namespace analytics_test;
using namespace TazuLabs::Analytics;
using engine::LogCapture;
using engine::LogLevel;
using engine::PlayerPrefs;
using engine::UtcClock;

namespace {

// The analytics part of the game scene with recording listeners on every dispatcher.
const char* const FullScene = R"({"objects": [
  {"name": "Game", "components": [{"type": "TimerUpdater"}, {"type": "FakeGame"}, {"type": "FakeLevels"}]},
  {"name": "Ads", "components": [
    {"type": "DebugAdsManager", "_FS_Placement": "fs", "_RV_Placement": "rv", "_isRVAvailable": true, "_isFSReady": true},
    {"type": "DebugIAPManager"}]},
  {"name": "Analytics", "components": [
    {"type": "SerializationEventsCaller"},
    {"type": "ApplicationSessionEventProvider"},
    {"type": "InGameTimeProvider", "_serializationSettings": {"_key": "InGameTimeProvider"}},
    {"type": "InLevelTimeProvider", "_serializationSettings": {"_key": "InLevelTimeProvider"}},
    {"type": "CommonAnalyticsParamHelper"},
    {"type": "TotalPlayedSessionCountProvider", "_serializationSettings": {"_key": "Sessions"}},
    {"type": "CalendarDaysVisitedProvider", "_serializationSettings": {"_key": "Days"}},
    {"type": "AdUsageAnalyticsProvider", "_adsManagerTransform": "Ads", "_serializationSettings": {"_key": "AdUsage"}},
    {"type": "IAPUsageAnalyticsProvider", "_iapManagerTransform": "Ads", "_serializationSettings": {"_key": "IapUsage"}},
    {"type": "SessionDataProvider", "_adUsageAnalyticsProvider": "Analytics", "_serializationSettings": {"_key": "SessionData"}},
    {"type": "EventDistributionProvider", "_serializationSettings": {"_key": "Distribution"}},
    {"type": "PlacementDistributionCollecter", "_adUsageAnalyticsProvider": "Analytics"},
    {"type": "UserDataProvider", "_iapUsageAnalyticsProvider": "Analytics", "_totalPlayedSessionCountProvider": "Analytics",
     "_adUsageAnalyticsProvider": "Analytics", "_calendarDaysVisitedProvider": "Analytics"}
  ], "children": [
    {"name": "Session", "components": [
      {"type": "SessionAnalyticsDispatcher", "_commonAnalyticsParamHelper": "Analytics"}, {"type": "RecordingListener"}]},
    {"name": "AdEvents", "components": [
      {"type": "AdsAnalyticsDispatcher", "_commonAnalyticsParamHelper": "Analytics", "_adUsageAnalyticsProvider": "Analytics"},
      {"type": "RecordingListener"}]},
    {"name": "Purchases", "components": [
      {"type": "IAPAnalyticsDispatcher", "_commonAnalyticsParamHelper": "Analytics", "_iapUsageAnalyticsProvider": "Analytics"},
      {"type": "RecordingListener"}]},
    {"name": "Users", "components": [{"type": "UserAnalyticsDispatcher", "_userDataProvider": "Analytics"},
      {"type": "RecordingListener"}]},
    {"name": "Custom", "components": [{"type": "GenericAnalyticsDispatcher", "_commonAnalyticsParamHelper": "Analytics"},
      {"type": "RecordingListener"}]}
  ]}
]})";

constexpr std::int64_t March7 = 1709820309; // 03/07/2024 14:05:09 UTC

// The clock is set before a test creates its run, since the first launch stores the date. It goes
// back to the system clock afterwards because the setting is shared by the whole process.
class SessionAnalyticsTest : public ::testing::Test {
protected:
    SessionAnalyticsTest() {
        Seen().clear();
        UtcClock::Set(March7);
    }
    ~SessionAnalyticsTest() override { UtcClock::UseSystemClock(); }

    // The events seen whose text starts with one of the prefixes.
    static std::vector<std::string> Only(std::initializer_list<const char*> prefixes) {
        // Keeps the order of recording. The search is tied to position 0, so "Session" does not
        // match "user TotalSessionCount=2". A line that matches two of the prefixes would be
        // returned twice.
        std::vector<std::string> out;
        for (const auto& s : Seen())
            for (const char* p : prefixes)
                if (s.rfind(p, 0) == 0) out.push_back(s);
        return out;
    }
    testing_support::TempFolder folder;
};

TEST_F(SessionAnalyticsTest, FirstLaunchThenASecondLaunch) {
    {
        AnalyticsRun run(folder.path(), FullScene);
        run.Step();
        // Five recording listeners sit in the scene and each implements all five interfaces, yet
        // one line is expected: a dispatcher reaches the listeners at its own object, not those of
        // its siblings.
        EXPECT_EQ(Only({"FirstRun"}), std::vector<std::string>{"FirstRun Cohort=0"});
        EXPECT_EQ(run.At<TotalPlayedSessionCountProvider>("Analytics").SessionsPlayed(), 1);
        EXPECT_EQ(run.At<CalendarDaysVisitedProvider>("Analytics").DaysVisited(), 1);
        // The launch date is written within the first frame, without waiting for the quit.
        EXPECT_EQ(PlayerPrefs::GetString("Days"), "_lastRunDateStr!03/07/2024 14:05:09;_daysVisited!1;");
        run.Play(2.9); // user properties: nothing before the first retry step after 2 s (at 3 s)
        EXPECT_TRUE(Only({"user"}).empty());
        // Together with the first frame this brings the time to about 3.1 s, just past the retry
        // step.
        run.Play(0.2);
        EXPECT_EQ(Only({"user"}), (std::vector<std::string>{"user UniqueDays=1", "user TotalSessionCount=1",
                                                            "user Cohort=0", "user TotalInGameTime=3"}));
    }
    // Also discards whatever the first run recorded while it was quitting, so the lines below
    // belong to the second launch.
    Seen().clear();
    AnalyticsRun run(folder.path(), FullScene);
    run.Play(3.1);
    EXPECT_TRUE(Only({"FirstRun"}).empty());
    // The count was saved as 1 by the first run and raised once by this one.
    EXPECT_EQ(Only({"user TotalSessionCount"}), std::vector<std::string>{"user TotalSessionCount=2"});
    // The quit of the first run stored its session; this launch reports it (and its empty window).
    EXPECT_EQ(Only({"Session"}), std::vector<std::string>{"Session Cohort=0,CurrentMoney=0,TotalInGameTime=3,"
                                                          "SessionDuration=3,SessionPlaytime=0"});
    EXPECT_EQ(Only({"XED"}),
              std::vector<std::string>{"XED Cohort=0,CurrentMoney=0,TotalInGameTime=3,Last='None',"
                                       "PreLast='None',PrePreLast='None',Concat2='None,None',"
                                       "Concat3='None,None,None'"});
}

// 179 s in the background resumes the session; 180 s starts a new one that reports the stored bag.
TEST_F(SessionAnalyticsTest, ResumeWindowAndOneEndForPauseAndFocusLoss) {
    AnalyticsRun run(folder.path(), FullScene);
    run.Step();
    auto& ads = run.At<TazuLabs::DebugAdsManager>("Ads");
    auto& sessions = run.At<TazuLabs::ApplicationSessionEventProvider>("Analytics");
    int ends = 0, starts = 0;
    // Subscribed after the first frame, so the start of the first session is not counted and the
    // numbers below describe the trip to the background alone.
    sessions.SessionEndEvent.Subscribe(nullptr, [&] { ++ends; });
    sessions.SessionStartEvent.Subscribe(nullptr, [&](bool) { ++starts; });
    ads.ShowDebugFS();
    run.Play(1.5);
    run.loop->SimulateBackground(179);
    // Going to the background brings both a pause and a loss of focus, but they count as one end.
    // The return raises one start, even though the session is merely resumed.
    EXPECT_EQ(ends, 1);
    EXPECT_EQ(starts, 1);
    EXPECT_TRUE(Only({"Session"}).empty());
    // The ad count is still 1 after the resume, so the second ad is added to the same session.
    EXPECT_EQ(run.At<SessionDataProvider>("Analytics").SessionData().GetInt("InterstitialCount"), 1);
    ads.ShowDebugFS();
    run.Play(1.5);
    run.loop->SimulateBackground(180);
    // Both ads are in one report, with 1.5 + 1.5 s of play as SessionDuration=3; the 179 s spent
    // in the background are not part of it. SessionPlaytime is 0 because no level was started.
    EXPECT_EQ(Only({"Session"}),
              std::vector<std::string>{"Session Cohort=0,CurrentMoney=0,TotalInGameTime=3,"
                                       "InterstitialCount=2,SessionDuration=3,SessionPlaytime=0"});
    // The new session has begun, but the bag still holds the reported count.
    EXPECT_EQ(run.At<SessionDataProvider>("Analytics").SessionData().GetInt("InterstitialCount"), 2);
    EXPECT_EQ(Only({"FSShown"}).front(), "FSShown Cohort=0,Revenue=0,Placement='fs',Currency='Debug'");
    EXPECT_EQ(Only({"FSClosed"}).size(), 2u);
}

TEST_F(SessionAnalyticsTest, CalendarDays) {
    // The rule under test is a change of the UTC date, not 24 hours passed. The third launch is
    // less than ten hours after the first and counts; the last one has the same day number as the
    // two before it and counts because the month differs.
    struct Launch {
        std::int64_t at;
        // A running total: the launches share one folder, so each row builds on those above and
        // their order matters.
        int days;
    } launches[] = {
        {March7, 1},
        {March7 + 3 * 3600, 1},                             // same UTC day, 3 hours later
        {March7 + 9 * 3600 + 55 * 60 + 51 + 1, 2},          // 00:00:01 on the next day (10 hours later)
        {March7 + 10 * 3600 + 2 * 3600, 2},                 // 2 hours after that: same day
        {UtcClock::FromDateTime({2024, 4, 8, 1, 0, 0}), 3}, // the same day of the month, a month later
    };
    for (const Launch& l : launches) {
        UtcClock::Set(l.at);
        // Created inside the loop so that each pass ends with a quit that closes the store before
        // the next launch opens it.
        AnalyticsRun run(folder.path(), FullScene);
        run.Step();
        EXPECT_EQ(run.At<CalendarDaysVisitedProvider>("Analytics").DaysVisited(), l.days)
            << UtcClock::Format(l.at);
    }
}

TEST_F(SessionAnalyticsTest, PlacementWindowEntryAndExit) {
    {
        AnalyticsRun run(folder.path(), FullScene);
        run.Step();
        auto& game = run.At<FakeGame>("Game");
        game.start.Raise(0);
        run.At<TazuLabs::DebugAdsManager>("Ads").ShowDebugFS();
        // The third placement of the session fills the window of three, and that triggers the
        // entry event. The window now reads LvlSrt, Fs, LvlCpl from oldest to newest; Last names
        // the newest, while the Concat values list the oldest first.
        game.completed.Raise(0);
        game.start.Raise(1); // slides the window, no second entry
        EXPECT_EQ(Only({"EED"}), std::vector<std::string>{"EED Cohort=0,CurrentMoney=0,TotalInGameTime=0,"
                                                          "Last='LvlCpl',PreLast='Fs',PrePreLast='LvlSrt',"
                                                          "Concat2='Fs,LvlCpl',Concat3='LvlSrt,Fs,LvlCpl'"});
        // 200 s is beyond the resume limit, so the old session is closed and its window reported:
        // LvlSrt has been pushed in at the end and the first entry has dropped out.
        run.loop->SimulateBackground(200);
        EXPECT_NE(Only({"XED"}).front().find("Last='LvlSrt',PreLast='LvlCpl',PrePreLast='Fs'"),
                  std::string::npos);
        Seen().clear();
        // The one placement of the new session. The quit at the end of this block stores it for
        // the next launch to report.
        run.At<TazuLabs::DebugAdsManager>("Ads").ShowDebugFS(); // a short session: one placement
    }
    Seen().clear();
    AnalyticsRun run(folder.path(), FullScene);
    run.Step();
    // Missing positions are filled with 'None', on the older side: Concat3 is 'None,None,Fs'. The
    // entry event is not needed for an exit report.
    EXPECT_EQ(Only({"XED"}),
              std::vector<std::string>{"XED Cohort=0,CurrentMoney=0,TotalInGameTime=0,Last='Fs',"
                                       "PreLast='None',PrePreLast='None',Concat2='None,Fs',"
                                       "Concat3='None,None,Fs'"});
    EventDistributionInfo info;
    // Asking an empty window for zero placements gives an empty string, without 'None' as filler.
    EXPECT_EQ(info.ConcatLastPlacements(0), "");
}

TEST_F(SessionAnalyticsTest, RewardedVideoClosedWithoutReward) {
    AnalyticsRun run(folder.path(), FullScene);
    run.Step();
    run.At<TazuLabs::DebugAdsManager>("Ads").ShowDebugRV_WithoutReward();
    run.Play(1.2);
    EXPECT_EQ(Only({"RVShown"}).size(), 1u);
    EXPECT_TRUE(Only({"RVCompleted"}).empty());
    // A reference to the live component, so the check after the second video sees the new count
    // without fetching it again.
    const auto& usage = run.At<AdUsageAnalyticsProvider>("Analytics");
    EXPECT_EQ(usage.TotalRVImpression(), 1);
    EXPECT_EQ(usage.TotalRVCompleted(), 0);
    // A video closed early still counts as an impression and as a placement; it is just not
    // completed.
    EXPECT_EQ(run.At<EventDistributionProvider>("Analytics").CurrentWindow().Placements(),
              std::vector<std::string>{"Rv"});
    run.At<TazuLabs::DebugAdsManager>("Ads").ShowDebugRV_WithReward();
    run.Play(1.2);
    EXPECT_EQ(Only({"RVCompleted"}).size(), 1u);
    // The completed count moves only with the rewarded video, so it is 1 after two showings.
    EXPECT_EQ(usage.TotalRVCompleted(), 1);
}

// Two interstitials 1 s apart: the first goes out at once (after the first 2 s), the second waits for
// the first timer step more than 2 s after that batch; ints go out before floats and strings.
TEST_F(SessionAnalyticsTest, UserPropertyBatches) {
    AnalyticsRun run(folder.path(), FullScene);
    run.Play(3.5); // the first-frame batch went out at the 3 s retry step
    // Drops the first batch, so the comparison at the end starts with the ad shown below.
    Seen().clear();
    auto& ads = run.At<TazuLabs::DebugAdsManager>("Ads");
    auto& iap = run.At<TazuLabs::DebugIAPManager>("Ads");
    run.Play(0.1);
    ads.ShowDebugFS(); // t = 3.6: more than 2 s after the 3 s batch? no: waits
    EXPECT_TRUE(Only({"user"}).empty());
    run.Play(1.5); // t = 5.1 > 3 + 2
    // More than 2 s have passed since the 3 s batch, so this purchase no longer has to wait and
    // takes the pending ad count along: FSImpression=1 and TotalInGameTime=5, then the price as a
    // float and the currency as a string.
    iap.TestIAPPurchasingProcessedSuccess();
    run.Play(0.5);
    ads.ShowDebugFS(); // pending, a later value for the same key
    run.Play(3.6);     // the retry step at 6 s is too soon; the one at 9 s sends it
    // The second batch says TotalInGameTime=9 although the ad was shown at about 5.6 s: the play
    // time is taken when the batch is sent, not when the change was queued.
    EXPECT_EQ(Only({"user"}), (std::vector<std::string>{"user FSImpression=1", "user TotalInGameTime=5",
                                                        "user TotalIAPSpent=2.99", "user Currency='USD'",
                                                        "user FSImpression=2", "user TotalInGameTime=9"}));
}

TEST_F(SessionAnalyticsTest, PurchasesFailedAndSuccessfulAndTheTotalSurvivesARestart) {
    {
        AnalyticsRun run(folder.path(), FullScene);
        run.Play(2.2);
        auto& iap = run.At<TazuLabs::DebugIAPManager>("Ads");
        // A failed purchase is reported with its price and fail reason, but the price is not added
        // to the total spent.
        iap.TestIAPPurchasingProcessedFail();
        EXPECT_FLOAT_EQ(run.At<IAPUsageAnalyticsProvider>("Analytics").TotalIAPSpent(), 0);
        iap.TestIAPPurchasingProcessedSuccess();
        // Both attempts give an event with the same parameters in the same order; IsPurchased and
        // FailReason tell them apart. A success writes FailReason as an empty string and does not
        // leave it out.
        EXPECT_EQ(Only({"IAP"}),
                  (std::vector<std::string>{
                      "IAP Cohort=0,Price=2.99,IsPurchased=false,Name='com.tazulabs.shieldrun.test_product',"
                      "Currency='USD',FailReason='UserCancelled',Placement='TestPlacement'",
                      "IAP Cohort=0,Price=2.99,IsPurchased=true,Name='com.tazulabs.shieldrun.test_product',"
                      "Currency='USD',FailReason='',Placement='TestPlacement'"}));
    }
    EXPECT_TRUE(Only({"user TotalIAPSpent"}).size() <= 1);
    AnalyticsRun run(folder.path(), FullScene);
    // Checked right after loading, before a frame runs: the total comes from the store and covers
    // the one successful purchase of 2.99.
    EXPECT_FLOAT_EQ(run.At<IAPUsageAnalyticsProvider>("Analytics").TotalIAPSpent(), 2.99f);
}

TEST_F(SessionAnalyticsTest, CustomEvents) {
    // Shared with the dispatcher on purpose, so the test can look at the caller's own bag after
    // the event.
    auto bag = std::make_shared<AnalyticsParameters>();
    bag->SetString("Where", "menu");
    GenericAnalyticsDispatcher::CustomEvent("Nobody"); // no dispatcher yet: nothing, no failure
    AnalyticsRun run(folder.path(), FullScene);
    LogCapture log;
    // Loaded into the running scene, next to the dispatcher that is already there.
    engine::LoadScene(*run.scene, *engine::AssetDatabase::Main().SceneFromText("second", R"({"objects": [
        {"name": "Second", "components": [{"type": "GenericAnalyticsDispatcher"}, {"type": "RecordingListener"}]}]})"));
    run.Step();
    // The second dispatcher has removed its own component, so the static calls below go through
    // the first one and each event is recorded once.
    EXPECT_EQ(run.scene->Find("Second")->GetComponent<GenericAnalyticsDispatcher>(), nullptr);
    GenericAnalyticsDispatcher::CustomEvent("Plain");
    GenericAnalyticsDispatcher::CustomEventWithDefaultParams("Mine", bag);
    // The plain event has an empty bag, hence the trailing space. The other one gets the default
    // Cohort, which is printed ahead of Where because ints come before strings.
    EXPECT_EQ(Only({"Plain", "Mine"}), (std::vector<std::string>{"Plain ", "Mine Cohort=0,Where='menu'"}));
    EXPECT_EQ(bag->GetInt("Cohort"), 0);
    // GetInt would answer 0 for a missing key too, so this line is the proof that the default was
    // written into the caller's bag.
    EXPECT_TRUE(bag->Ints().Contains("Cohort"));
}

// A damaged stored bag is kept aside and logged; nothing is reported for it and nothing fails.
TEST_F(SessionAnalyticsTest, DamagedStoredBagAndDateAreReadSafely) {
    // Prepares the stored texts by hand and closes the store again, since the run opens it itself.
    // One value is JSON of the wrong shape, the other a date with a month and an hour that do not
    // exist.
    PlayerPrefs::Open(folder.path());
    PlayerPrefs::SetString("SessionData", "_sessionDataJson!{\"_ints\":5};");
    PlayerPrefs::SetString("Days", "_lastRunDateStr!13/45/2024 99:00:00;_daysVisited!4;");
    PlayerPrefs::Save();
    PlayerPrefs::Close();
    LogCapture log;
    AnalyticsRun run(folder.path(), FullScene);
    run.Step();
    EXPECT_TRUE(Only({"Session"}).empty());
    EXPECT_TRUE(log.HasFragment(LogLevel::Error, "the stored _sessionDataJson cannot be read"));
    // The copy holds just the unreadable value, without the field name in front of it.
    EXPECT_EQ(PlayerPrefs::GetString("SessionData.damaged"), "{\"_ints\":5}");
    EXPECT_EQ(PlayerPrefs::GetString("Days.damaged"), "13/45/2024 99:00:00");
    // The stored count of 4 is still used. A date that cannot be read is treated as a different
    // day, so this launch makes it 5.
    EXPECT_EQ(run.At<CalendarDaysVisitedProvider>("Analytics").DaysVisited(), 5);
}

// A run killed with SIGKILL in the middle of a session: the next launch still reports it.
TEST_F(SessionAnalyticsTest, ASessionKilledInTheForegroundIsReportedAtTheNextLaunch) {
    // The pipe lets the child say when its data is on disk. Without it the parent would have to
    // guess a waiting time before the kill.
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    // A separate process is needed because the kill must end the run without its destructor, which
    // would save the session as a normal quit. The parent creates its own run after the child is
    // dead, so the two never have the store open together.
    const pid_t pid = fork();
    if (pid == 0) {
        close(ready[0]);
        AnalyticsRun run(folder.path(), FullScene);
        run.Play(0.5);
        // Gives the session something to report: it must appear as LevelsCompleted=1 after the
        // kill.
        run.At<FakeLevels>("Game").levelUp.Raise(1);
        run.Play(6.0);                // the durations are kept every few seconds
        PlayerPrefs::WaitForWrites(); // the store writes in the background
        // Sent after the writes have finished, so the parent cannot kill too early. On failure
        // _exit ends the child at once, without running destructors or the rest of the test
        // program in a second process.
        if (write(ready[1], "R", 1) != 1) _exit(3);
        // The child stays in the middle of its session until it is killed, and must not return
        // from here, or it would run on through the parent's part of the test.
        for (;;)
            run.Step();
    }
    // The parent gives up its copy of the writing end. If the child dies early, the read below
    // then returns 0 and the test fails, where it would otherwise wait forever.
    close(ready[1]);
    char c = 0;
    ASSERT_EQ(read(ready[0], &c, 1), 1);
    kill(pid, SIGKILL);
    int status = 0;
    // Waits until the child is really gone, so it can no longer write to the folder that the next
    // run opens.
    waitpid(pid, &status, 0);
    close(ready[0]);
    // True only if a signal ended the child. An exit with code 3 after a failed write would be
    // caught here.
    ASSERT_TRUE(WIFSIGNALED(status));
    AnalyticsRun run(folder.path(), FullScene);
    run.Step();
    const auto session = Only({"Session"});
    ASSERT_EQ(session.size(), 1u);
    // The durations as of the last keep (every 5 s; the child ran on for a while after 6 s).
    const auto at = session[0].find("LevelsCompleted=1,SessionDuration=");
    ASSERT_NE(at, std::string::npos) << session[0];
    // 34 is the length of the text searched for, so the number is read from just behind
    // "SessionDuration=" up to the next comma. A lower limit is used because the child steps on at
    // full speed until the kill and may have kept a later duration.
    EXPECT_GE(std::atoi(session[0].c_str() + at + 34), 5) << session[0];
}

} // namespace
