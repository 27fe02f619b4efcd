// Catch and throw on the real game scene with real physics: the grab by walking into an enemy, the
// weld and its stability, the held enemy's single player bullet, the throw with its recoil and arrow,
// the refusals, the release of a held enemy that dies, the reset at a level load, and the slower,
// aim-assisted steering while holding.
#include <gtest/gtest.h>

#include "game/player/CatchAndThrowController.h"
#include "game/player/CatchSession.h"
#include "game/player/PlayerMovement.h"
#include "game/presentation/RendererHighlighter.h"
#include "platform/input/Input.h"
#include "platform/physics/Collider.h"
#include "platform/physics/FixedJoint.h"
#include "platform/physics/Rigidbody.h"
#include "platform/render/Renderer.h"

using namespace spine_test;

namespace {

// The folder is per test, not per session: tests that loop over cases build several sessions on it
// one after another, so later cases start with whatever earlier ones saved there.
class Catching : public ::testing::Test {
protected:
    TempFolder data{"catching"};
};

// Both handlers capture `this`, so an instance has to stay where it was built and must not be
// copied or moved. The tests declare it after the session, which makes it go out of scope before
// the catcher it listens to.
struct EventCounts {
    int caught = 0, thrown = 0;
    std::vector<engine::Connection> c;
    explicit EventCounts(CatchAndThrowController& catcher) {
        c.push_back(catcher.CaughtEvent.Connect([this] { ++caught; }));
        c.push_back(catcher.ThrownEvent.Connect([this] { ++thrown; }));
    }
};

TEST_F(Catching, WalkingIntoAnEnemyWeldsItToTheHoldPointBehindTheShield) {
    CatchSession s(data.Path());
    engine::GameObject& enemy = s.SpawnEnemy(0, 3, 180);
    EventCounts events(s.Catcher());
    // Stepping stops at the first frame that reports a hold, so the checks below see the state of
    // the grab itself, before the enemy has been carried anywhere.
    ASSERT_TRUE(s.WalkIntoEnemy());
    auto& catchable = Get<Catchable>(enemy);
    EXPECT_TRUE(catchable.IsCaught());
    EXPECT_EQ(s.Catcher().CaughtCatchable(), &catchable);
    EXPECT_EQ(s.Catcher().CaughtObjectHighlighter(), enemy.GetComponentInChildren<RendererHighlighter>());
    EXPECT_EQ(s.Catcher().Joints().size(), 2u); // one per marker under the hold point
    for (engine::FixedJoint* joint : s.Catcher().Joints())
        EXPECT_EQ(joint->ConnectedBody(), catchable.Body());
    // The two colliders swap roles: the enemy's capsule is off while it is carried and the
    // player's shield is on. The throw test checks the reverse swap.
    EXPECT_FALSE(enemy.GetComponent<engine::CapsuleCollider>()->Enabled());
    EXPECT_TRUE(s.Shield().Enabled());
    EXPECT_EQ(events.caught, 1);
    EXPECT_TRUE(s.Movement().IsHolding());
    // Carried at the hold point while the player walks on.
    s.StepSeconds(0.5f);
    const engine::Vector3 hold = s.Object("Player/Hold Point").transform().Position();
    EXPECT_LT(engine::Distance(catchable.Body()->Position(), hold), 0.05f);
    // The carried enemy stays right in front of the player for half a second, so a second count
    // here would mean that it was grabbed again.
    EXPECT_EQ(events.caught, 1);
}

TEST_F(Catching, OfTwoEnemiesEnteringInOneStepOnlyTheFirstIsGrabbed) {
    CatchSession s(data.Path());
    engine::GameObject& a = s.SpawnEnemy(-0.45f, 6, 180);
    engine::GameObject& b = s.SpawnEnemy(0.45f, 6, 180);
    EventCounts events(s.Catcher());
    // Both bodies are moved before any step runs, from z 6 to z 1.5 at 0.45 either side of the
    // player's line. Walking up to them could let one arrive a step earlier, and then the tie
    // would not be tested.
    Get<Catchable>(a).Body()->SetPosition({-0.45f, 1, 1.5f});
    Get<Catchable>(b).Body()->SetPosition({0.45f, 1, 1.5f});
    s.Step(2); // one physics step
    EXPECT_EQ(events.caught, 1);
    // Comparing the two flags for inequality demands exactly one caught enemy without fixing which
    // one, since that depends on the order in which physics reports the contacts.
    EXPECT_NE(Get<Catchable>(a).IsCaught(), Get<Catchable>(b).IsCaught());
    // One grab makes two joints, so a second grab slipping through would show up here as four.
    EXPECT_EQ(s.Catcher().Joints().size(), 2u);
}

TEST_F(Catching, AHeldEnemyFiresExactlyOnePlayerBulletOneAndAHalfSecondsAfterTheGrab) {
    enum class Then { Hold, Throw, Die };
    for (const Then then : {Then::Hold, Then::Throw, Then::Die}) {
        SCOPED_TRACE(testing::Message() << "case " << static_cast<int>(then));
        CatchSession s(data.Path());
        engine::GameObject& enemy = s.SpawnEnemy(0, 3, 180);
        // The Die case kills the enemy and the checks still read its components afterwards, so the
        // object has to outlive its death.
        s.KeepAfterDeath(enemy);
        std::vector<float> shots;
        std::vector<bool> flags;
        // At each shot the handler records a flag for every bullet then in the scene, not just the
        // new one. The later check for a single flag therefore also proves that no other bullet
        // was around.
        auto watch = Get<Gun>(enemy).ShootEvent.Connect([&] {
            shots.push_back(engine::Time::Now());
            for (Bullet* bullet : s.Bullets())
                flags.push_back(bullet->IsPlayerBullet());
        });
        ASSERT_TRUE(s.WalkIntoEnemy());
        // Read after the frame in which the hold was noticed, while the shot time is read inside a
        // frame. That is why the comparison with 1.5 s allows two frames either way.
        const float grabbed = engine::Time::Now();
        s.StepSeconds(0.5f);
        // The throw and the kill both come 0.5 s after the grab, a full second before the shot is
        // due. The throw must leave the pending shot alone, and the kill must cancel it.
        if (then == Then::Throw) s.Lift();
        if (then == Then::Die) Get<EnemyKilledDetector>(enemy).OnKill(EnemyKillReason::HitWall);
        // A thrown enemy that recovers sees the player again and its coordinator opens fire: watch
        // the thrown one only until its stun is about to end.
        s.StepSeconds(then == Then::Throw ? Get<EnemyStunHandler>(enemy).StunDuration() - 0.1f : 2.5f);
        if (then == Then::Die) {
            EXPECT_TRUE(shots.empty());
            continue;
        }
        ASSERT_EQ(shots.size(), 1u);
        EXPECT_NEAR(shots[0] - grabbed, 1.5f, 2 * GameSession::FrameTime);
        ASSERT_EQ(flags.size(), 1u);
        EXPECT_TRUE(flags[0]);
        EXPECT_FALSE(Get<EnemyShootHandler>(enemy).IsShooting());
    }
}

TEST_F(Catching, LiftingTheFingerThrowsAlongTheFacingWithRecoilAndTheArrowFades) {
    CatchSession s(data.Path());
    engine::GameObject& enemy = s.SpawnEnemy(0, 3, 180);
    EventCounts events(s.Catcher());
    ASSERT_TRUE(s.WalkIntoEnemy());
    // The arrow's alpha is animated after the grab, so checking it at once would catch it partway.
    s.Step(20); // the arrow has faded in
    EXPECT_TRUE(s.Arrow().Enabled());
    EXPECT_NEAR(s.Arrow().GetColor().a, 1, 1e-3f);
    auto& catchable = Get<Catchable>(enemy);
    const engine::Vector3 facing = s.ThePlayer().transform().Forward();
    // Fed by hand instead of through Lift, which would also step: the throw happens in the Step
    // below, so the two probes can still be connected in between.
    engine::Input::FeedPointerUp(engine::Input::PointerPosition());
    engine::Vector3 enemyVelocity{0}, playerVelocity{0};
    // Velocities are sampled inside the events because the same frame may go on to run physics,
    // where contacts and damping would blur the pure throw and recoil values.
    auto probe = catchable.ThrowEvent.Connect([&] { enemyVelocity = catchable.Body()->Velocity(); });
    auto recoil = s.Catcher().ThrownEvent.Connect([&] { playerVelocity = s.Body().Velocity(); });
    s.Step();
    EXPECT_EQ(events.thrown, 1);
    EXPECT_TRUE(catchable.IsThrown());
    EXPECT_FALSE(s.Catcher().IsHolding());
    // throwForce 20 on the 1 kg enemy, along the facing.
    EXPECT_GT(engine::Dot(enemyVelocity, facing), 19.0f);
    // The release stopped the player; the recoil is an impulse of 2 back against the facing.
    EXPECT_NEAR(engine::Dot(playerVelocity, facing), -2.0f, 0.05f);
    EXPECT_TRUE(enemy.GetComponent<engine::CapsuleCollider>()->Enabled());
    EXPECT_FALSE(s.Shield().Enabled());
    s.Step(20);
    EXPECT_FALSE(s.Arrow().Enabled());
    EXPECT_TRUE(s.Catcher().Joints().empty());
    // Lifting with empty hands throws nothing.
    s.Press();
    s.Lift();
    EXPECT_EQ(events.thrown, 1);
}

TEST_F(Catching, ADeadPlayerOrAThrownOrKilledEnemyIsNeverGrabbed) {
    for (int which = 0; which < 3; ++which) {
        SCOPED_TRACE(which);
        CatchSession s(data.Path());
        engine::GameObject& enemy = s.SpawnEnemy(0, 6, 180);
        s.KeepAfterDeath(enemy);
        if (which == 0) s.Health().TakeDamage(99.995f); // 0.005 left: dead
        // Thrown straight through its own component with force 0, so it counts as thrown but gets
        // no push that would carry it out of reach.
        if (which == 1) Get<Catchable>(enemy).Throw({0, 0, -1}, 0);
        if (which == 2) Get<EnemyKilledDetector>(enemy).OnKill(EnemyKillReason::Bullet);
        // This is slightly closer than the z 1.5 at which the two-enemy test gets its grab, so the
        // place alone would allow one. What prevents it is the state set up above.
        Get<Catchable>(enemy).Body()->SetPosition({0, 1, 1.4f});
        s.Step(3);
        EXPECT_FALSE(s.Catcher().IsHolding());
        EXPECT_FALSE(Get<Catchable>(enemy).IsCaught());
    }
}

TEST_F(Catching, AHeldEnemyKilledByAThrownOneIsLetGoWhereItIsWithoutAThrow) {
    CatchSession s(data.Path());
    engine::GameObject& held = s.SpawnEnemy(0, 3, 180);
    engine::GameObject& other = s.SpawnEnemy(4, 6, 180);
    s.KeepAfterDeath(held);
    s.KeepAfterDeath(other);
    EventCounts events(s.Catcher());
    ASSERT_TRUE(s.WalkIntoEnemy());
    // Moving the finger back to where it was pressed makes the drag zero. Lifting it would stop
    // the player too, but would also throw the held enemy and spoil the test.
    engine::Input::FeedPointerMove(Finger); // the finger stays down; the player stops
    s.Step(5);
    auto& heldBody = *Get<Catchable>(held).Body();
    const engine::Vector3 at = heldBody.Position();
    // The other enemy flies into the held one.
    auto& thrown = Get<Catchable>(other);
    thrown.Body()->SetPosition(at + engine::Vector3(1.5f, 0.1f, 0));
    // The other enemy is caught and thrown through its own component, bypassing the player's
    // controller. The player's thrown count can then stay at 0 although an enemy really was
    // thrown.
    thrown.Catch();
    thrown.Throw({-1, 0, 0}, 20);
    // At about 20 units per second the 1.5 units between them take less than 0.1 s, so half a
    // second is ample.
    ASSERT_TRUE(s.StepUntil([&] { return Get<EnemyKilledDetector>(held).IsKilled(); }, 0.5f));
    EXPECT_FALSE(s.Catcher().IsHolding());
    EXPECT_EQ(events.thrown, 0);
    EXPECT_FALSE(Get<Catchable>(held).IsThrown());
    EXPECT_FALSE(s.Shield().Enabled());
    s.Step();
    EXPECT_TRUE(s.Catcher().Joints().empty());
    EXPECT_TRUE(s.Arrow().Enabled()); // shown until the next throw or level load
}

TEST_F(Catching, ALevelLoadWhileHoldingLeavesEmptyHandsNoJointAndNoArrow) {
    CatchSession s(data.Path());
    s.SpawnEnemy(0, 3, 180);
    EventCounts events(s.Catcher());
    ASSERT_TRUE(s.WalkIntoEnemy());
    s.Step(20);
    s.Levels().LoadCurrentLevel();
    s.Step(20);
    EXPECT_FALSE(s.Catcher().IsHolding());
    EXPECT_TRUE(s.Catcher().Joints().empty());
    // The catcher's own list could be empty while a joint component still sat on the player and
    // went on welding, so the player object is searched as well.
    std::vector<engine::FixedJoint*> joints;
    s.ThePlayer().gameObject().GetComponents(joints);
    EXPECT_TRUE(joints.empty());
    EXPECT_FALSE(s.Arrow().Enabled());
    EXPECT_FALSE(s.Shield().Enabled());
    EXPECT_EQ(events.thrown, 0);
}

TEST_F(Catching, TheWeldHoldsWhileThePlayerTurnsAtFullSpeedAndRunsIntoAWall) {
    CatchSession s(data.Path());
    engine::GameObject& enemy = s.SpawnEnemy(0, 3, 180);
    s.SpawnWall({0, 1, 7}, {6, 2, 0.5f});
    ASSERT_TRUE(s.WalkIntoEnemy());
    auto& body = *Get<Catchable>(enemy).Body();
    const engine::Transform& hold = s.Object("Player/Hold Point").transform();
    float worst = 0, fastest = 0;
    // Measures after every frame and keeps the worst values, so a joint that stretches for one
    // frame and springs back still fails the test. The single frame that Drag steps by itself is
    // not measured.
    auto track = [&](int frames) {
        for (int i = 0; i < frames; ++i) {
            s.Step();
            worst = std::max(worst, engine::Distance(body.Position(), hold.Position()));
            fastest = std::max(fastest, engine::Magnitude(body.Velocity()));
        }
    };
    track(60); // into the wall ahead, pushing on
    // The walk in was straight up, so these drags go right, down, left, up and right again: five
    // turns of 90 degrees, each given 16 frames including the one inside Drag.
    for (const engine::Vector2 d : {engine::Vector2{90, 0}, {0, -90}, {-90, 0}, {0, 90}, {90, 0}}) {
        s.Drag(d); // full-speed turns, a quarter each
        track(15);
    }
    EXPECT_LT(worst, 0.1f);
    EXPECT_LT(fastest, 12.0f); // nothing flew off
    EXPECT_TRUE(Get<Catchable>(enemy).IsCaught());
}

TEST_F(Catching, HoldingSlowsThePlayerAndTheAimSnapsOntoAnEnemyAlmostStraightAhead) {
    // The two angles lie on either side of the aim assist's limit: 10 degrees must snap onto the
    // target and 20 must not.
    for (const float offDegrees : {10.0f, 20.0f}) {
        SCOPED_TRACE(testing::Message() << offDegrees << " degrees off");
        CatchSession s(data.Path());
        s.SpawnEnemy(0, 3, 180);
        engine::GameObject& target = s.SpawnEnemy(0, 12, 180);
        ASSERT_TRUE(s.WalkIntoEnemy());
        s.Step(5);
        EXPECT_FLOAT_EQ(s.Movement().Speed(), 5.0f);
        const float a = offDegrees * engine::Deg2Rad;
        // A drag of constant length 90, tilted from straight up towards the right. For 10 degrees
        // it is about (15.6, 88.6), so both cases steer equally hard and differ just in direction.
        s.Drag({90 * std::sin(a), 90 * std::cos(a)});
        s.Step(10);
        const engine::Vector3 facing = s.ThePlayer().transform().Forward();
        engine::Vector3 toTarget = Get<Catchable>(target).Body()->Position() - s.Body().Position();
        // Facing is compared on the ground plane; a height difference between the two bodies would
        // otherwise add to the angle.
        toTarget.y = 0;
        const float offTarget = engine::Angle(facing, toTarget);
        engine::GameObject& indicator = s.Object("Player/Enemy Indicator");
        if (offDegrees < 15) {
            EXPECT_LT(offTarget, 1.5f);
            EXPECT_TRUE(indicator.ActiveSelf());
            EXPECT_NEAR(indicator.transform().Position().z, Get<Catchable>(target).Body()->Position().z,
                        0.6f);
        } else {
            EXPECT_GT(offTarget, 15.0f);
            EXPECT_FALSE(indicator.ActiveSelf());
        }
    }
}

} // namespace

namespace {
TEST_F(Catching, AnEnemyThrownWhileHeldAgainstAWallDiesOnIt) {
    CatchSession s(data.Path());
    engine::GameObject& enemy = s.SpawnEnemy(0, 3, 180);
    s.KeepAfterDeath(enemy);
    s.SpawnWall({0, 1, 6}, {6, 2, 0.5f});
    ASSERT_TRUE(s.WalkIntoEnemy());
    // The enemy's collider is off while held and comes back on with the throw, at a moment when it
    // is already at the wall. There is no flight before the impact, so the kill has to come from a
    // contact that starts in place.
    s.StepSeconds(1.0f); // pressed against the wall
    s.Lift();
    s.StepSeconds(0.3f);
    EXPECT_TRUE(Get<EnemyKilledDetector>(enemy).IsKilled());
}
} // namespace
