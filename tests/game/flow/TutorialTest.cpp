// The tutorial on the real game scene: the catalogue's first level opens its barriers at the first
// grab and the first throw after it, a replay closes them again, and the tutorial panel's hand swipes
// left, right, down and up and back.
#include <gtest/gtest.h>

#include "game/enemies/CombatSession.h"
#include "game/flow/SwipeTutorialHandController.h"
#include "game/player/CatchAndThrowController.h"
#include "platform/input/Input.h"
#include "platform/ui/RectTransform.h"

using namespace spine_test;

namespace {

constexpr engine::Vector2 Finger{270, 300};

class Tutorial : public ::testing::Test {
protected:
    TempFolder data{"tutorial"};
};

struct TutorialSession : CombatSession {
    explicit TutorialSession(const std::filesystem::path& data) : CombatSession(data, 0) {}
    std::string Path(const std::string& child) { return "Level Container/Tutorial/" + child; }
    bool Open(const std::string& barrier) { return !Object(Path(barrier)).ActiveSelf(); }
    float HintScale() { return Object(Path("Throw Hint")).transform().LocalScale().x; }
    CatchAndThrowController& Catcher() { return ComponentAt<CatchAndThrowController>("Player"); }
    bool WalkAndGrab() {
        engine::Input::FeedPointerDown(Finger);
        Step();
        engine::Input::FeedPointerMove(Finger + engine::Vector2(0, 90));
        return StepUntil([&] { return Catcher().IsHolding(); }, 3);
    }
    void Lift() {
        engine::Input::FeedPointerUp(engine::Input::PointerPosition());
        Step();
    }
};

TEST_F(Tutorial, TheBarriersOpenAtTheFirstGrabAndAtTheThrowAfterIt) {
    TutorialSession s(data.Path());
    ASSERT_EQ(s.LevelInstances(), std::vector<std::string>{"Tutorial"});
    EXPECT_FALSE(s.Open("Barrier 1"));
    EXPECT_FALSE(s.Open("Barrier 2"));
    EXPECT_EQ(s.HintScale(), 0);
    // A release with empty hands throws nothing: the second barrier cannot open first.
    engine::Input::FeedPointerDown(Finger);
    s.Step();
    s.Lift();
    EXPECT_FALSE(s.Open("Barrier 2"));

    ASSERT_TRUE(s.WalkAndGrab());
    EXPECT_TRUE(s.Open("Barrier 1"));
    EXPECT_FALSE(s.Open("Barrier 2"));
    s.StepSeconds(0.15f);
    EXPECT_EQ(s.HintScale(), 0); // the hint waits 0.2 s
    s.StepSeconds(0.45f);
    EXPECT_NEAR(s.HintScale(), 1, 1e-3f);
    s.Lift();
    EXPECT_TRUE(s.Open("Barrier 2"));
}

TEST_F(Tutorial, ASecondGrabChangesNothingAndAReplayClosesBothBarriers) {
    TutorialSession s(data.Path());
    ASSERT_TRUE(s.WalkAndGrab());
    s.Lift();
    ASSERT_TRUE(s.Open("Barrier 1") && s.Open("Barrier 2"));
    // Closed again by hand: a second grab must not open it (its handler is gone).
    s.Object(s.Path("Barrier 1")).SetActive(true);
    s.StepSeconds(0.5f);
    engine::GameObject& second = s.SpawnEnemy(0, 0, 180, true);
    const engine::Vector3 ahead =
        s.ThePlayer().transform().Position() + s.ThePlayer().transform().Forward() * 1.6f;
    Get<Catchable>(second).Body()->SetPosition(ahead);
    ASSERT_TRUE(s.WalkAndGrab());
    EXPECT_FALSE(s.Open("Barrier 1"));

    s.Levels().LoadCurrentLevel();
    s.Step();
    EXPECT_FALSE(s.Open("Barrier 1"));
    EXPECT_FALSE(s.Open("Barrier 2"));
    EXPECT_EQ(s.HintScale(), 0);
    ASSERT_TRUE(s.WalkAndGrab()); // the fresh tutorial reacts again
    EXPECT_TRUE(s.Open("Barrier 1"));
}

TEST_F(Tutorial, TheHandSwipesEachWayAndBackThenTheWholeRunBackwardsInSixteenSeconds) {
    GameSession s(data.Path());
    s.Step(); // the hand's first frame builds the run; it plays from the next update
    auto& hand = s.ComponentAt<SwipeTutorialHandController>("UI/Tutorial/Hand");
    auto& rect = s.ComponentAt<engine::RectTransform>("UI/Tutorial/Hand");
    const engine::Vector2 start = hand.InitialPosition();
    EXPECT_EQ(start, engine::Vector2(0, 0)); // where the designer put it
    EXPECT_NEAR(hand.SequenceDuration(), 16, 1e-3f);
    struct Mark {
        float t;
        engine::Vector2 offset; // from the start, in units of _offset (150 here)
    };
    const Mark marks[] = {{1, {-1, 0}}, {2, {0, 0}}, {3, {1, 0}},   {5, {0, -1}}, {7, {0, 1}},
                          {8, {0, 0}},  {9, {0, 1}}, {15, {-1, 0}}, {16, {0, 0}}};
    float now = 0;
    for (const Mark& m : marks) {
        s.Step(static_cast<int>(std::lround((m.t - now) * 60)));
        now = m.t;
        SCOPED_TRACE(testing::Message() << "t " << m.t);
        EXPECT_NEAR(rect.AnchoredPosition().x, start.x + 150 * m.offset.x, 4);
        EXPECT_NEAR(rect.AnchoredPosition().y, start.y + 150 * m.offset.y, 4);
    }
}

} // namespace
