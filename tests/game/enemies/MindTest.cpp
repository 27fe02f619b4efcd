// The enemy's mind on the real game scene, with real enemy templates placed in the first level: the
// coordinator's transitions (alert, delay, chase and fire, a second stimulus, neighbours' points,
// caught, thrown, stunned, search, home, patrol again, killed), attention between enemies, and the
// road of one grab from the steering finger to the killed icon.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "game/enemies/AttentionCatcherController.h"
#include "game/enemies/AttentionMessage.h"
#include "game/enemies/Catchable.h"
#include "game/enemies/EnemyAttentionPointBroadcaster.h"
#include "game/enemies/EnemyChasingController.h"
#include "game/enemies/EnemyController.h"
#include "game/enemies/EnemyKilledDetector.h"
#include "game/enemies/EnemyListProvider.h"
#include "game/enemies/EnemyShootHandler.h"
#include "game/enemies/EnemyStunHandler.h"
#include "game/enemies/EnemyVisionController.h"
#include "game/enemies/EyeSight.h"
#include "game/enemies/Gun.h"
#include "game/enemies/MoveAlongPath.h"
#include "game/enemies/NavigationController.h"
#include "game/enemies/NavigationControllerBehaviour.h"
#include "game/player/CatchAndThrowController.h"
#include "game/presentation/Radar.h"
#include "game/presentation/RadarsController.h"
#include "game/steering/SteeringSession.h"
#include "game/support/SetField.h"
#include "platform/navigation/NavMeshAgent.h"
#include "platform/render/Renderer.h"

using namespace spine_test;
using engine::Vector3;

namespace {

// One placed enemy and its parts.
struct Guard {
    // Every accessor below looks its component up afresh through this pointer and dereferences the
    // result unchecked. A killed enemy reads as absent to such searches, so a test that checks
    // anything after a kill must take its references or handles before it.
    engine::GameObject* go = nullptr;
    EnemyController& Mind() const { return *go->GetComponent<EnemyController>(); }
    EnemyVisionController& Vision() const { return *go->GetComponent<EnemyVisionController>(); }
    EnemyChasingController& Chase() const { return *go->GetComponent<EnemyChasingController>(); }
    EnemyShootHandler& Shooter() const { return *go->GetComponent<EnemyShootHandler>(); }
    // This is the Catchable, through which a test grabs and throws the enemy, and not its
    // rigidbody.
    Catchable& Body() const { return *go->GetComponent<Catchable>(); }
    EnemyKilledDetector& Death() const { return *go->GetComponent<EnemyKilledDetector>(); }
    MoveAlongPath& Path() const { return *go->GetComponent<MoveAlongPath>(); }
    NavigationController& Nav() const {
        return go->GetComponent<NavigationControllerBehaviour>()->GetNavigationController();
    }
    engine::NavMeshAgent& Agent() const { return *go->GetComponent<engine::NavMeshAgent>(); }
    AttentionMessage& Mark() const { return *go->GetComponent<AttentionMessage>(); }
    // The search is passed true because the tests also ask for the cone while it is hidden, as
    // after a grab, and the result is dereferenced at once.
    engine::GameObject& Cone() const { return go->GetComponentInChildren<EyeSight>(true)->gameObject(); }
    engine::Color ConeColor() const {
        return Cone().GetComponent<engine::MeshRenderer>()->GetMaterial().GetColor();
    }
    Vector3 Position() const { return go->transform().Position(); }
    int shots = 0;
    // Holds the subscription made by Count, which feeds the tally above.
    engine::Connection shotCounter;
};

// Compares positions on the floor plane. The arguments are copies, so zeroing y leaves the
// caller's vectors alone. An enemy standing at (0, 1, 8) is 0 away from the floor point (0, 0, 8),
// where a full distance would give 1.
float Flat(Vector3 a, Vector3 b) {
    a.y = b.y = 0;
    return engine::Distance(a, b);
}

// The first designed level in play with its own guards taken away, so each test places the enemies it needs.
struct Mind : SteeringSession {
    static constexpr int FirstDesignedLevel = 1; // the catalogue's entry after the tutorial
    explicit Mind(const std::filesystem::path& data) : SteeringSession(data) {
        StartByTouch();
        Levels().LoadLevel(FirstDesignedLevel); // past the tutorial's barriers
        // The replaced level stays in the scene until its frame ends, so this step has to come
        // before the search for enemies by tag.
        Step();
        for (engine::GameObject* go : Scene().FindGameObjectsWithTag("Enemy"))
            Scene().Destroy(go);
        PlacePlayer({6, 1, -3}); // out of everyone's sight
        // Lets the destroyed guards leave the scene and the player's new position take effect
        // before a test places its own enemies.
        Step();
    }
    const GameConfig& Config() { return *GameConfigProvider::Config(); }
    Guard Place(const std::string& name, Vector3 at, float yaw, const std::string& path = "[]") {
        // The enemy is described as scene text wrapped around the real prefab, so the patrol path
        // reaches MoveAlongPath as a field override. The path argument is pasted in as it stands
        // and must be a valid JSON array of points; the default "[]" gives an enemy without a
        // path.
        const std::string text =
            R"({"prefab": "prefabs/enemy.json", "name": ")" + name + R"(", "position": [)" +
            std::to_string(at.x) + "," + std::to_string(at.y) + "," + std::to_string(at.z) +
            R"(], "rotation": [0, )" + std::to_string(yaw) +
            R"(, 0], "overrides": {"": {"MoveAlongPath": {"_nodeRelativeRelativePositions": )" + path +
            "}}}}";
        auto prefab = engine::AssetDatabase::Main().PrefabFromText(name, text);
        engine::Transform& level = Levels().CurrentLevelInstance()->transform();
        Guard g;
        // Parented to the running level, like the level's own guards, so the enemy belongs to that
        // level instance.
        g.go = &engine::Instantiate(Scene(), *prefab, &level);
        return g;
    }
    void Count(Guard& g) {
        // The handler keeps a reference to this very Guard, so call Count once the Guard sits in
        // its final variable. Copying or moving it afterwards would leave the shots being counted
        // in the old object.
        g.shotCounter = g.Shooter().ShootEvent.Connect([&g] { ++g.shots; });
    }
    void PlacePlayer(Vector3 at) {
        ThePlayer().Body()->SetPosition(at);
        // Without this the body would carry its old speed on from the new place and drift away
        // from the spot the test chose.
        ThePlayer().Body()->SetVelocity(Vector3(0));
        // Shows the move to the physics world now, so that sight checks in the next frame find the
        // player at the new place.
        Scene().Service<engine::PhysicsWorld>().SyncTransforms();
    }
    void StepFor(float seconds) {
        // Time is measured on the game clock in whole frames. At 60 frames a second 0.15 s takes
        // nine steps, and the small tolerance keeps rounding in the summed clock from adding a
        // tenth. The loop needs a running clock: with time stopped it would not end.
        const float end = engine::Time::Now() + seconds;
        while (engine::Time::Now() + 1e-4f < end)
            Step();
    }
    // Shortens the search so the tests need not wait 12 s (set after the chase took its tuning).
    static void SearchFor(Guard& g, float seconds) {
        // The setting is reached by its field name through VisitFields, so renaming it in the
        // chase controller means renaming it here too.
        FieldSetter f;
        f.name = "_patrollingDuration";
        f.number = [seconds](float& v) { v = seconds; };
        g.Chase().VisitFields(f);
    }
    // Asks for the state in the whole hierarchy, so a cone under an inactive parent counts as
    // hidden as well.
    static bool ConeShown(const Guard& g) { return g.Cone().ActiveInHierarchy(); }
};

// GoogleTest builds a new fixture for each test, so no saved data passes between them. The session
// is a local of the test body and is therefore gone before the folder is.
class EnemyMind : public ::testing::Test {
protected:
    TempFolder data{"mind"};
};

TEST_F(EnemyMind, APatrollerThatSeesThePlayerStopsShowsTheMarkWaitsThenChasesAndFires) {
    Mind s(data.Path());
    Guard a = s.Place("A", {0, 1, 8}, 180, "[[0, 0, 0], [0, 0, 3]]"); // walking toward the player's lane
    s.Count(a);
    s.Step(10);
    ASSERT_FALSE(a.Mind().IsAttentive());
    s.PlacePlayer({0, 1, 1});
    s.Step();
    ASSERT_TRUE(a.Vision().IsPlayerSeen());
    EXPECT_TRUE(a.Mind().IsAttentive());
    EXPECT_TRUE(a.Mark().IsShown());
    // Green tells the colours apart here: a red has little of it.
    EXPECT_LT(a.ConeColor().g, 0.5f) << "the cone turns red";
    const Vector3 stoppedAt = a.Position();
    const float delay = s.Config().attentionDuration();
    // The two waits bracket the delay: about 0.1 s before its end the enemy must still stand, and
    // about 0.05 s after it (-0.1 + 0.15) it must be chasing.
    s.StepFor(delay - 0.1f);
    EXPECT_LT(Flat(a.Position(), stoppedAt), 0.05f) << "the path stopped at once";
    EXPECT_FALSE(a.Chase().IsChasing());
    s.StepFor(0.15f);
    EXPECT_TRUE(a.Chase().IsChasing());
    EXPECT_TRUE(a.Shooter().IsPreparing());
    // Preparing is a stage of its own: the chase has begun with the gun not yet fired, and the
    // first shot is due after the preparation time.
    EXPECT_EQ(a.shots, 0);
    s.StepFor(s.Config().prepareForShootDuration() + 0.1f);
    EXPECT_TRUE(a.Shooter().IsShooting());
    EXPECT_GE(a.shots, 1);
}

TEST_F(EnemyMind, WithThePlayerGoneWhenTheDelayEndsItSearchesWithoutFiring) {
    Mind s(data.Path());
    Guard a = s.Place("A", {0, 1, 8}, 180);
    s.Count(a);
    s.Step(5);
    s.PlacePlayer({0, 1, 1});
    s.Step();
    ASSERT_TRUE(a.Mind().IsAttentive());
    // The player leaves while the delay is still running, so the enemy has been alerted but has
    // nobody in sight when it is time to act.
    s.PlacePlayer({6, 1, -3});
    // Long enough for the delay, the preparation and a first shot together, so a count of zero
    // means that fire was withheld and not merely late.
    s.StepFor(s.Config().attentionDuration() + s.Config().prepareForShootDuration() + 0.3f);
    EXPECT_TRUE(a.Chase().IsChasing());
    EXPECT_FALSE(a.Shooter().IsShooting());
    EXPECT_FALSE(a.Shooter().IsPreparing());
    EXPECT_EQ(a.shots, 0);
}

TEST_F(EnemyMind, ASecondStimulusDuringTheDelayStartsTheChaseAtOnceTowardIt) {
    Mind s(data.Path());
    Guard a = s.Place("A", {0, 1, 8}, 180);
    // B faces away from the player and serves as the sender of the second point, because a
    // broadcast skips its own sender.
    Guard b = s.Place("B", {3, 1, 12}, 0);
    s.Step(5);
    s.PlacePlayer({0, 1, 1});
    s.Step();
    s.PlacePlayer({6, 1, -3});
    ASSERT_TRUE(a.Mind().IsWaitingToAct());
    ASSERT_FALSE(a.Chase().IsChasing());
    const Vector3 second(-2, 0, 10);
    EnemyAttentionPointBroadcaster::Instance()->BroadcastAttentionPoint(&b.go->transform(), second);
    // No frame is stepped after the broadcast, so the chase has to start inside that call. A chase
    // begun by the delay running out would not pass.
    EXPECT_TRUE(a.Chase().IsChasing());
    EXPECT_FALSE(a.Mind().IsWaitingToAct());
    EXPECT_EQ(a.Chase().AttentionPoint(), second);
}

TEST_F(EnemyMind, NeighboursPointsAreIgnoredWhileChasingAndHeardWhileReturning) {
    Mind s(data.Path());
    Guard a = s.Place("A", {0, 1, 8}, 180);
    Guard b = s.Place("B", {3, 1, 12}, 0);
    s.Step(5);
    EnemyAttentionPointBroadcaster& broadcaster = *EnemyAttentionPointBroadcaster::Instance();
    broadcaster.BroadcastAttentionPoint(&b.go->transform(), {0, 0, 11});
    s.StepFor(s.Config().attentionDuration() + 0.1f);
    ASSERT_TRUE(a.Chase().IsChasing());
    broadcaster.BroadcastAttentionPoint(&b.go->transform(), {-3, 0, 7});
    EXPECT_EQ(a.Chase().AttentionPoint(), Vector3(0, 0, 11)) << "busy chasing: ignored";

    Mind::SearchFor(a, 0.5f);
    // The limit on the game clock turns a search that does not end into a failed assertion below
    // instead of a hung test. The loops further down are bounded in the same way.
    while (a.Chase().IsChasing() && engine::Time::Now() < 40)
        s.Step();
    ASSERT_FALSE(a.Chase().IsChasing());
    EXPECT_FALSE(a.Mind().IsAttentive());
    EXPECT_TRUE(a.Nav().IsMoving()) << "walking home";
    broadcaster.BroadcastAttentionPoint(&b.go->transform(), {-3, 0, 7});
    EXPECT_TRUE(a.Mind().IsAttentive()) << "on the way home it listens again";
    // Giving up cleared the alert, so this point is a first stimulus again and the whole delay is
    // allowed for before the chase is checked.
    s.StepFor(s.Config().attentionDuration() + 0.1f);
    EXPECT_TRUE(a.Chase().IsChasing());
    EXPECT_EQ(a.Chase().AttentionPoint(), Vector3(-3, 0, 7));
}

TEST_F(EnemyMind, CaughtThrownStunnedThenSearchesGivesUpWalksHomeAndPatrolsAgain) {
    Mind s(data.Path());
    Guard a = s.Place("A", {0, 1, 8}, 180, "[[0, 0, 0], [3, 0, 0]]");
    s.Count(a);
    s.Step(5);
    // Alerted and firing at the player.
    s.PlacePlayer({-1.5f, 1, 2});
    // From near its post at (0, 8), facing -z, the enemy has the player about 6.2 units off and
    // some 14 degrees to the side, and the wait covers delay, preparation and the start of fire.
    s.StepFor(s.Config().attentionDuration() + s.Config().prepareForShootDuration() + 0.2f);
    ASSERT_TRUE(a.Shooter().IsShooting());

    a.Body().Catch(); // the grab (the player's side is exercised by the road of one grab)
    // These checks follow the grab without a step between, so the catch itself must stop the fire,
    // hide the cone, end the chase and switch the agent off.
    EXPECT_FALSE(a.Shooter().IsShooting());
    EXPECT_FALSE(Mind::ConeShown(a));
    EXPECT_FALSE(a.Mind().IsAttentive());
    EXPECT_FALSE(a.Chase().IsChasing());
    EXPECT_FALSE(a.Agent().Enabled()) << "the joints own a held body";
    // With the player out of sight, the chase after the stun can come from the release point and
    // not from a new sighting.
    s.PlacePlayer({6, 1, -3});
    s.Step(10);

    // A weak throw: a force of 1 gives the 1 kg body about 1 unit per second, below the impulse of
    // 2 that kills on a wall, so the enemy survives to be stunned.
    a.Body().Throw({0, 0, 1}, 1);
    EXPECT_TRUE(a.Mind().IsAttentive());
    EXPECT_FALSE(Mind::ConeShown(a));
    s.Step(5);
    EXPECT_FALSE(Mind::ConeShown(a)) << "hidden until the stun ends";
    EXPECT_TRUE(a.go->GetComponent<EnemyStunHandler>()->IsStunned());
    // Five frames of the stun have already passed, so this ends roughly 0.18 s after it. The stun
    // runs in real seconds and StepFor in game seconds, which agree at a time scale of 1.
    s.StepFor(a.go->GetComponent<EnemyStunHandler>()->StunDuration() + 0.1f);
    EXPECT_TRUE(Mind::ConeShown(a));
    EXPECT_TRUE(a.Chase().IsChasing()) << "searching around the release point";
    EXPECT_FALSE(a.Body().IsThrown());

    Mind::SearchFor(a, 0.5f);
    while (a.Chase().IsChasing() && engine::Time::Now() < 60)
        s.Step();
    ASSERT_FALSE(a.Chase().IsChasing());
    EXPECT_FLOAT_EQ(a.Nav().Speed(), s.Config().moveToBaseSpeed);
    // Home for an enemy with a path is the path's start point, wherever on the path it was when
    // alerted.
    EXPECT_LT(Flat(a.Nav().Destination(), a.Path().StartPoint()), 0.5f);
    while (a.Nav().IsMoving() && engine::Time::Now() < 90)
        s.Step();
    EXPECT_LT(Flat(a.Position(), a.Path().StartPoint()), 0.7f);
    const Vector3 home = a.Position();
    s.StepFor(4);
    EXPECT_GT(Flat(a.Position(), home), 0.5f) << "patrolling again";
    EXPECT_FALSE(a.Mind().IsAttentive());
}

TEST_F(EnemyMind, AnEnemyWithoutAPathGoesBackToWhereItStood) {
    Mind s(data.Path());
    Guard a = s.Place("A", {-2, 1, 8}, 0);
    Guard b = s.Place("B", {3, 1, 12}, 0);
    s.Step(5);
    Mind::SearchFor(a, 0.5f);
    // The point lies about 5.7 units from the enemy's post, so ending within 0.7 of the post shows
    // that it really walked back.
    EnemyAttentionPointBroadcaster::Instance()->BroadcastAttentionPoint(&b.go->transform(), {2, 0, 4});
    while (!a.Chase().IsChasing() && engine::Time::Now() < 20)
        s.Step();
    s.StepFor(0.5f);
    // Waiting on both conditions carries the loop over the change from searching to walking home,
    // since the walk is already under way when the chase ends.
    while ((a.Chase().IsChasing() || a.Nav().IsMoving()) && engine::Time::Now() < 60)
        s.Step();
    EXPECT_LT(Flat(a.Position(), {-2, 0, 8}), 0.7f);
    EXPECT_FALSE(a.Mind().IsAttentive());
}

TEST_F(EnemyMind, EachKillCountsOnceAndTheDeathAlertsNeighboursWithinTheRadius) {
    Mind s(data.Path());
    Guard a = s.Place("A", {0, 1, 8}, 180);
    // About 5.7 units from the victim on the floor, while the other one stands 3 units beyond the
    // radius. Both face away, so what alerts them is the death and not the player.
    Guard near = s.Place("Near", {4, 1, 12}, 0);
    Guard far = s.Place("Far", {0, 1, 8 + s.Config().attentionRadius() + 3}, 0);
    s.Step(5);
    const int before = s.Game().KilledEnemyCount();
    // The kill destroys the enemy, which then reads as absent to searches: keep what is checked.
    engine::NavMeshAgent& agent = a.Agent();
    engine::GameObject& cone = a.Cone();
    EnemyKilledDetector& death = a.Death();
    death.OnKill(EnemyKillReason::HitWall);
    // The second report of the same death must leave the counter alone.
    death.OnKill(EnemyKillReason::HitWall);
    EXPECT_EQ(s.Game().KilledEnemyCount(), before + 1);
    EXPECT_TRUE(near.Mind().IsAttentive());
    EXPECT_FALSE(far.Mind().IsAttentive());
    EXPECT_FALSE(agent.Enabled()) << "a dead body does not walk home";
    EXPECT_FALSE(cone.ActiveInHierarchy());
    // The dead enemy's objects are removed at the end of the frame, so the marks of the three
    // placed enemies are counted after it.
    s.Step();
    int marks = 0; // each enemy's "!" waits at the root; the dead one's went with it
    for (const engine::Transform* root : s.Scene().Roots())
        marks += root->gameObject().Name() == "Attention Message";
    EXPECT_EQ(marks, 2);
}

TEST_F(EnemyMind, BroadcastsReachTheirRadiusHorizontallyAndNeverTheSenderOrAHeldEnemy) {
    Mind s(data.Path());
    Guard sender = s.Place("Sender", {-4, 1, 4}, 0);
    Guard b = s.Place("B", {0, 1, 8}, 0);
    s.Step(5);
    const float radius = b.go->GetComponent<AttentionCatcherController>()->AttentionRadius();
    ASSERT_FLOAT_EQ(radius, s.Config().attentionRadius());
    int heard = 0;
    auto c = b.go->GetComponent<AttentionCatcherController>()->AttentionPointUpdatedEvent.Connect(
        [&](Vector3) { ++heard; });
    int senderHeard = 0;
    auto d = sender.go->GetComponent<AttentionCatcherController>()->AttentionPointUpdatedEvent.Connect(
        [&](Vector3) { ++senderHeard; });
    EnemyAttentionPointBroadcaster& broadcaster = *EnemyAttentionPointBroadcaster::Instance();
    struct Case {
        float distance, height;
        int heard;
    };
    // The last case shows that height is left out: with 6 units of rise, a full distance of
    // sqrt((radius - 0.1)^2 + 36) would fall outside any radius below 180, yet the point is heard.
    for (const Case& k : {Case{radius - 0.1f, 0, 1}, Case{radius + 0.1f, 0, 0}, Case{radius - 0.1f, 6, 1}}) {
        // The count starts afresh for each case, and no frame is stepped between them, so B is
        // still at z = 8 although the first point has alerted it.
        heard = 0;
        broadcaster.BroadcastAttentionPoint(&sender.go->transform(), {0, 1 + k.height, 8 + k.distance});
        EXPECT_EQ(heard, k.heard) << k.distance << " away, " << k.height << " up";
    }
    EXPECT_EQ(senderHeard, 0) << "never its own";
    b.Body().Catch();
    heard = 0;
    // Only 1 unit from B, well inside the radius, so silence here comes from its being held.
    broadcaster.BroadcastAttentionPoint(&sender.go->transform(), {0, 1, 9});
    EXPECT_EQ(heard, 0) << "a held enemy hears nothing";
}

TEST_F(EnemyMind, TheRoadOfOneGrab) {
    // Steer to an enemy by the right-hand wall, grab it: its fire stops and its cone hides; 1.5 s later
    // it fires one player bullet; lift the finger: it is thrown into the wall, stunned and killed; the
    // neighbour hears the death, the kill counter rises, and its off-screen indicator shows the
    // killed icon once the enemy leaves the list.
    Mind s(data.Path());
    Guard prey = s.Place("Prey", {3.5f, 1, 12}, 180);
    Guard neighbour = s.Place("Neighbour", {2, 1, 17}, 0); // within the attention radius of the wall
    s.Count(prey);
    // Level with the prey in z and 3.5 units to its left, so dragging straight right leads to it,
    // from the side of an enemy that looks along -z.
    s.PlacePlayer({0, 1, 12});
    s.Step(5);
    RadarsController& radars = s.ComponentAt<RadarsController>("UI/Radars");
    ASSERT_NE(radars.RadarOf(&prey.go->transform()), nullptr);
    CatchAndThrowController& hands = s.ComponentAt<CatchAndThrowController>("Player");
    engine::Input::FeedPointerDown(Mind::PressPoint);
    s.Step();
    // Steers right until the grab happens, giving up after 90 drags so that a missed enemy fails
    // the assertion below.
    for (int i = 0; i < 90 && !hands.IsHolding(); ++i)
        s.DragBy({90, 0});
    ASSERT_TRUE(hands.IsHolding()) << "never reached the enemy";
    EXPECT_TRUE(prey.Body().IsCaught());
    EXPECT_FALSE(prey.Shooter().IsShooting());
    EXPECT_FALSE(Mind::ConeShown(prey));
    // The prey may have fired at the approaching player, so the held shot is counted from here and
    // not from zero.
    const int shotsAtGrab = prey.shots;
    // With a delay of 1.5 s the checks fall at about 1.4 s, with no shot yet, and 1.6 s, with
    // exactly one.
    s.StepFor(CatchAndThrowController::HeldShotDelay - 0.1f);
    EXPECT_EQ(prey.shots, shotsAtGrab);
    s.StepFor(0.2f);
    EXPECT_EQ(prey.shots, shotsAtGrab + 1) << "one player bullet";
    // The kill effects remove the enemy at the end of its kill's frame: watch the kill as it happens.
    const engine::Handle<Radar> radar(radars.RadarOf(&prey.go->transform()));
    // A handle turns false once its object is destroyed, so it can still be asked after the kill,
    // when the raw pointer must not be used.
    const engine::Handle<engine::GameObject> alive(prey.go);
    int kills = 0;
    EnemyKillReason reason = EnemyKillReason::Bullet;
    EnemyKilledDetector& death = prey.Death();
    // The reason is copied while the event is being raised, because the detector goes with its
    // enemy at the end of that frame.
    auto watch = death.KilledEvent.Connect([&] {
        ++kills;
        reason = death.KillReason();
    });
    // Face the wall, then lift the finger.
    s.DragBy({90, 0});
    s.Lift();
    // The kill may already have come with the lift. The order of the two conditions matters: once
    // there is a kill, the dead enemy's component is no longer looked up.
    EXPECT_TRUE(kills > 0 || prey.Body().IsThrown());
    for (int i = 0; i < 60 && kills == 0; ++i)
        s.Step();
    ASSERT_EQ(kills, 1) << "the throw into the wall should kill";
    EXPECT_EQ(reason, EnemyKillReason::HitWall);
    EXPECT_EQ(s.Game().KilledEnemyCount(), 1);
    EXPECT_TRUE(neighbour.Mind().IsAttentive()) << "the neighbour heard the death";
    EXPECT_FALSE(alive);
    ASSERT_TRUE(radar);
    // Reads the icon's own switch, so the answer does not depend on whether the radar around it is
    // being displayed.
    EXPECT_TRUE(radar->transform().Find("Content/Killed Icon")->gameObject().ActiveSelf());
    // The indicator outlives its enemy by the icon's display time and is then destroyed too.
    s.StepFor(RadarsController::KilledIconDuration + 0.1f);
    EXPECT_FALSE(radar);
}

} // namespace
