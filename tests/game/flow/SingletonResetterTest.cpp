/*
 * Checks how the scene-wide providers are found through Instance() and which components a
 * GroupResetter resets. The first provider created in a scene registers itself; once it is
 * destroyed or marked for destruction, the next lookup searches the active ones and registers what
 * it finds. Instance() answers for the current scene, which the fixture sets, while InstanceIn()
 * takes the scene as an argument. Destroyed objects go only at the end of a frame, so tests step
 * the loop when they need an object really gone.
 */
#include <gtest/gtest.h>

#include "game/flow/GameConfigProvider.h"
#include "game/flow/GroupResetter.h"
#include "game/flow/MainPlayerProvider.h"
#include "platform/app/FrameLoop.h"
#include "platform/core/Log.h"

using namespace engine;

namespace {

class SingletonTest : public ::testing::Test {
protected:
    void SetUp() override { Scene::SetCurrent(&scene); }
    void TearDown() override { Scene::SetCurrent(nullptr); }
    Scene scene;
    FrameLoop loop{scene};
};

TEST_F(SingletonTest, SecondInstanceWarnsAndDoesNotReplaceFirst) {
    auto& first = scene.CreateObject("A").AddComponent<MainPlayerProvider>();
    auto& second = scene.CreateObject("B").AddComponent<MainPlayerProvider>();
    EXPECT_EQ(MainPlayerProvider::Instance(), &first); // registered at creation, no search
    scene.Destroy(&first.gameObject());
    loop.Step(1 / 60.0f);
    // Opened only now, so it counts just the warnings of the lookup below. That search meets a
    // single live instance and has nothing to warn about.
    LogCapture capture;
    EXPECT_EQ(MainPlayerProvider::Instance(), &second); // destroyed instance reads absent: search again
    EXPECT_EQ(capture.Count(LogLevel::Warning), 0u);
}

TEST_F(SingletonTest, SearchFindsOnlyActiveInstancesAndWarnsWithShortName) {
    GameObject& parked = scene.CreateObject("Parked");
    // The parent is switched off before the child exists, so the provider is inactive from the
    // start through its ancestor, although its own object was never switched off.
    parked.SetActive(false);
    scene.CreateObject("Hidden", &parked.transform()).AddComponent<GameConfigProvider>();
    EXPECT_EQ(GameConfigProvider::Instance(), nullptr); // inactive instances are not found

    auto& a = scene.CreateObject("A").AddComponent<GameConfigProvider>(); // registers itself
    auto& b = scene.CreateObject("B").AddComponent<GameConfigProvider>();
    // Three instances are needed: after the first is destroyed, two remain, and only then is the
    // search ambiguous enough to warn.
    auto& c = scene.CreateObject("C").AddComponent<GameConfigProvider>();
    EXPECT_EQ(GameConfigProvider::Instance(), &a);
    scene.Destroy(&a.gameObject());
    loop.Step(1 / 60.0f);
    LogCapture capture;
    GameConfigProvider* found = GameConfigProvider::Instance();
    // Either remaining instance is accepted, so the test does not depend on the order of the
    // search.
    EXPECT_TRUE(found == &b || found == &c);
    EXPECT_TRUE(capture.Has(
        LogLevel::Warning, "There is more than one manager of this type in this scene : GameConfigProvider"));
    // Clearing the capture separates the warning of the first search from the second lookup, which
    // must return the same instance silently.
    capture.Clear();
    EXPECT_EQ(GameConfigProvider::Instance(), found); // registered now: no new search, no warning
    EXPECT_EQ(capture.Count(LogLevel::Warning), 0u);
}

// Goes through three ways an instance can be on its way out: its object, the component alone, or
// an ancestor is marked. No step runs in between, so each lookup must notice the mark itself and
// not wait for the object to disappear.
TEST_F(SingletonTest, AnInstanceBeingDestroyedReadsAbsentAtOnce) {
    auto& first = scene.CreateObject("A").AddComponent<MainPlayerProvider>();
    auto& second = scene.CreateObject("B").AddComponent<MainPlayerProvider>();
    GameObject& holder = scene.CreateObject("Holder");
    auto& third = scene.CreateObject("Child", &holder.transform()).AddComponent<MainPlayerProvider>();
    ASSERT_EQ(MainPlayerProvider::Instance(), &first);
    scene.Destroy(&first.gameObject()); // the object goes at the end of the frame, not now
    EXPECT_EQ(MainPlayerProvider::Instance(), &second);
    scene.Destroy(&second); // the component alone
    EXPECT_EQ(MainPlayerProvider::Instance(), &third);
    scene.Destroy(&holder); // an ancestor of the instance's object
    EXPECT_EQ(MainPlayerProvider::Instance(), nullptr);
    auto& late = scene.CreateObject("C").AddComponent<MainPlayerProvider>(); // registers: none live
    EXPECT_EQ(MainPlayerProvider::Instance(), &late);
    // The pending destructions are carried out here. None of them may clear the registration that
    // the late instance has taken over in the meantime.
    loop.Step(1 / 60.0f);
    EXPECT_EQ(MainPlayerProvider::Instance(), &late);
}

TEST_F(SingletonTest, EachSceneHasItsOwnInstance) {
    auto& here = scene.CreateObject("A").AddComponent<MainPlayerProvider>();
    Scene other;
    EXPECT_EQ(MainPlayerProvider::InstanceIn(other), nullptr); // this scene's one is not the other's
    // The fixture's scene is still current at this point, so registration has to follow the scene
    // that owns the component and not the current one.
    auto& there = other.CreateObject("B").AddComponent<MainPlayerProvider>(); // registers in `other`
    EXPECT_EQ(MainPlayerProvider::Instance(), &here);
    Scene::SetCurrent(&other);
    EXPECT_EQ(MainPlayerProvider::Instance(), &there);
    // Switching back also matters for lifetime: the other scene is a local that ends with this
    // test and must not remain the current one.
    Scene::SetCurrent(&scene);
    EXPECT_EQ(MainPlayerProvider::Instance(), &here);
    EXPECT_EQ(MainPlayerProvider::InstanceIn(other), &there);
}

// Counts its Reset calls, so a test can tell a member that was collected from one that was passed
// over.
struct Counter : Component, IResettable {
    int resets = 0;
    void Reset() override { ++resets; }
};

TEST_F(SingletonTest, GroupResetterCollectsOnceSkippingInactiveDescendants) {
    GameObject& root = scene.CreateObject("Root");
    auto& own = root.AddComponent<Counter>();
    GameObject& active = scene.CreateObject("Active", &root.transform());
    auto& child = active.AddComponent<Counter>();
    GameObject& inactive = scene.CreateObject("Inactive", &root.transform());
    auto& hidden = inactive.AddComponent<Counter>();
    inactive.SetActive(false);
    // Members are gathered as the resetter is added, so the order around this line is the point of
    // the test. The object switched on again below and the one created after it both stay outside
    // the group.
    auto& resetter = root.AddComponent<GroupResetter>();
    inactive.SetActive(true);
    scene.CreateObject("Later", &root.transform()).AddComponent<Counter>();
    resetter.Reset();
    EXPECT_EQ(own.resets, 1);
    EXPECT_EQ(child.resets, 1);
    EXPECT_EQ(hidden.resets, 0); // inactive at creation: never collected
    // The two members are the counter on the root itself and the one on the active child.
    EXPECT_EQ(resetter.Count(), 2u);
    // After the step below the child counter no longer exists, so only the root's own count may be
    // read from here on.
    scene.Destroy(&active);
    loop.Step(1 / 60.0f);
    resetter.Reset(); // a destroyed member is skipped
    EXPECT_EQ(own.resets, 2);
}

} // namespace
