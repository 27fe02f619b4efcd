// Contact and trigger callbacks: who receives them, how often, and with which impulse.
#include "PhysicsFixture.h"
#include "platform/support/SceneWith.h"

namespace engine::test {
namespace {

using ContactTest = PhysicsTest;

TEST_F(ContactTest, DroppedSphereReportsOneContactWithImpulseOfMassTimesVelocityChange) {
    GameObject& floor = Floor();
    auto& floorLog = floor.AddComponent<ContactRecorder>();
    GameObject& ball = Ball("ball", Vector3(0, 3, 0), 0.5f, 2);
    auto& ballLog = ball.AddComponent<ContactRecorder>();
    auto& body = *ball.GetComponent<Rigidbody>();
    body.SetAngularDrag(0);
    float deltaV = 0;
    for (int i = 0; i < 150; ++i) {
        const float before = body.Velocity().y;
        Steps(1);
        // Zero means not measured yet, so only the step that reports the first contact is
        // recorded. Its change in speed can then be compared with the impulse reported for that
        // same step.
        if (ballLog.Count("collision-enter") == 1 && deltaV == 0) deltaV = body.Velocity().y - before;
    }
    ASSERT_EQ(ballLog.Count("collision-enter"), 1); // resting afterwards: no flicker
    EXPECT_EQ(ballLog.Count("collision-exit"), 0);
    ASSERT_EQ(floorLog.Count("collision-enter"), 1);
    const Vector3 impulse = ballLog.log[0].impulse;
    EXPECT_EQ(ballLog.log[0].other, "floor");
    EXPECT_EQ(floorLog.log[0].other, "ball");
    // A fall of 2.5 units ends at about sqrt(2 * 9.81 * 2.5) = 7 units/s, so a value below 5 would
    // mean that the wrong step was measured.
    ASSERT_GT(deltaV, 5.0f);
    // The contact stopped the fall and also cancelled this step's gravity.
    EXPECT_NEAR(impulse.y, 2 * (deltaV + 9.81f * 0.02f), 0.05f * 2 * deltaV);
    EXPECT_NEAR(impulse.x, 0, 1e-3f);
    EXPECT_FLOAT_EQ(floorLog.log[0].impulse.y, -impulse.y); // equal and opposite
}

TEST_F(ContactTest, ContactEndsWhenBodiesSeparate) {
    Floor();
    // Placed with its lowest point exactly on the floor, so the contact begins without a fall.
    GameObject& ball = Ball("ball", Vector3(0, 0.5f, 0));
    auto& log = ball.AddComponent<ContactRecorder>();
    Steps(3);
    ASSERT_EQ(log.Count("collision-enter"), 1);
    ball.GetComponent<Rigidbody>()->SetVelocity(Vector3(0, 8, 0));
    Steps(5);
    EXPECT_EQ(log.Count("collision-exit"), 1);
}

TEST_F(ContactTest, ChildColliderContactsGoToTheBodysObject) {
    Box("wall", Vector3(3, 1, 0), Vector3(1, 2, 4)).SetTag("Wall");
    GameObject& enemy = scene.CreateObject("enemy");
    enemy.transform().SetPosition(Vector3(0, 1, 0));
    auto& body = enemy.AddComponent<Rigidbody>();
    body.SetUseGravity(false);
    auto& enemyLog = enemy.AddComponent<ContactRecorder>();
    GameObject& part = scene.CreateObject("part", &enemy.transform());
    part.AddComponent<CapsuleCollider>();
    auto& partLog = part.AddComponent<ContactRecorder>();
    // Keeps what the callback was given, so that it can be checked after the steps. The collision
    // describes the other side: the wall's collider and tag, and a null rigidbody because the wall
    // has none.
    struct Seen : Component {
        const Collider* collider = nullptr;
        const Rigidbody* rigidbody = nullptr;
        std::string tag;
        void OnCollisionEnter(const Collision& c) override {
            collider = c.collider;
            rigidbody = c.rigidbody;
            tag = c.gameObject->Tag();
        }
    };
    auto& seen = enemy.AddComponent<Seen>();
    body.SetVelocity(Vector3(10, 0, 0));
    // 30 steps at 10 units/s cover up to 6 units, more than the gap to the wall's near face at x
    // 2.5.
    Steps(30);
    EXPECT_EQ(enemyLog.Count("collision-enter"), 1);
    // The child owns the collider, yet its own recorder stays empty: a collision goes to the
    // object that holds the body.
    EXPECT_EQ(partLog.Count("collision-enter"), 0);
    EXPECT_EQ(seen.tag, "Wall");
    EXPECT_EQ(seen.collider, scene.Find("wall")->GetComponent<BoxCollider>());
    EXPECT_EQ(seen.rigidbody, nullptr);
    EXPECT_GT(Magnitude(enemyLog.log[0].impulse), 2);
}

TEST_F(ContactTest, TriggerReportsEnterAndExitOncePerPairToBothSides) {
    // A catch zone: a trigger child of a body, as the player carries it.
    GameObject& player = scene.CreateObject("player");
    auto& playerBody = player.AddComponent<Rigidbody>();
    playerBody.SetUseGravity(false);
    playerBody.SetIsKinematic(true);
    auto& playerLog = player.AddComponent<ContactRecorder>();
    GameObject& zone = scene.CreateObject("zone", &player.transform());
    zone.transform().SetLocalPosition(Vector3(0, 0, 1.5f));
    auto& zoneCollider = zone.AddComponent<BoxCollider>();
    zoneCollider.SetIsTrigger(true);
    auto& zoneLog = zone.AddComponent<ContactRecorder>();

    GameObject& enemy = Ball("enemy", Vector3(0, 0, 6));
    auto& enemyBody = *enemy.GetComponent<Rigidbody>();
    enemyBody.SetUseGravity(false);
    auto& enemyLog = enemy.AddComponent<ContactRecorder>();
    enemyBody.SetVelocity(Vector3(0, 0, -5));
    // 100 steps at 5 units/s take the enemy 10 units, from z 6 to about -4, so it both enters and
    // leaves the zone around z 1.5.
    Steps(100); // passes through the zone (and then through the player's empty body)

    // Unlike a collision, a trigger is reported to the collider's own object and also to the
    // object whose body carries it. The enemy, for its part, is told of the zone and not of the
    // player.
    for (const ContactRecorder* log : {&zoneLog, &playerLog}) {
        EXPECT_EQ(log->Count("trigger-enter"), 1);
        EXPECT_EQ(log->Count("trigger-exit"), 1);
        ASSERT_FALSE(log->log.empty());
        EXPECT_EQ(log->log[0].other, "enemy");
    }
    EXPECT_EQ(enemyLog.Count("trigger-enter"), 1);
    EXPECT_EQ(enemyLog.Count("trigger-exit"), 1);
    EXPECT_EQ(enemyLog.log[0].other, "zone");
    EXPECT_EQ(enemyLog.Count("collision-enter"), 0); // triggers never push
    EXPECT_LT(enemy.transform().Position().z, -3);
}

TEST_F(ContactTest, TriggerOnAMovingBodyMeetsStaticWallsButStaticPairsStaySilent) {
    auto& wallLog = Box("wall", Vector3(0, 0, 5), Vector3(4, 4, 1)).AddComponent<ContactRecorder>();
    // Overlaps the wall from the start. Neither of the two has a body, so this pair must report
    // nothing; if it did, both their logs would count two enters.
    GameObject& staticZone = Box("staticZone", Vector3(0, 0, 5), Vector3(1, 1, 1));
    staticZone.GetComponent<BoxCollider>()->SetIsTrigger(true);
    auto& staticZoneLog = staticZone.AddComponent<ContactRecorder>();

    GameObject& bullet = scene.CreateObject("bullet");
    auto& body = bullet.AddComponent<Rigidbody>();
    body.SetUseGravity(false);
    bullet.AddComponent<SphereCollider>().SetIsTrigger(true);
    auto& bulletLog = bullet.AddComponent<ContactRecorder>();
    body.SetVelocity(Vector3(0, 0, 10));
    // 40 steps at 10 units/s carry the bullet to z 8, clear through both boxes at z 4.5 to 5.5.
    Steps(40);
    EXPECT_EQ(bulletLog.Count("trigger-enter"), 2); // wall and the static zone
    EXPECT_EQ(wallLog.Count("trigger-enter"), 1);
    EXPECT_EQ(staticZoneLog.Count("trigger-enter"), 1);
    EXPECT_EQ(staticZoneLog.log[0].other, "bullet"); // never the overlapping static wall
}

TEST_F(ContactTest, AFastTriggerEntersThinThingsOnItsPathInTheOrderItReachesThem) {
    // 50 units/s moves the 0.1-radius trigger a unit per step: between two overlap tests it would
    // pass both the 0.1-thick walls. Several start offsets meet them at every phase of a step.
    for (const float start : {0.0f, 0.25f, 0.5f, 0.75f}) {
        SCOPED_TRACE(testing::Message() << "start " << start);
        // Each start offset gets a scene of its own, so no walls, bullets or contacts carry over
        // from the previous round.
        SceneWith<engine::PhysicsWorld> local;
        auto& world = local.Service<PhysicsWorld>();
        // The far wall is created first, so the expected order can come only from the path and not
        // from the order of creation.
        for (const auto& [name, z] : {std::pair{"far", 6.05f}, std::pair{"near", 4.05f}}) {
            GameObject& wall = local.CreateObject(name);
            wall.transform().SetPosition(Vector3(0, 0, z));
            wall.AddComponent<BoxCollider>().SetSize(Vector3(4, 4, 0.1f));
        }
        GameObject& bullet = local.CreateObject("bullet");
        bullet.transform().SetPosition(Vector3(0, 0, start));
        auto& body = bullet.AddComponent<Rigidbody>();
        body.SetUseGravity(false);
        bullet.AddComponent<SphereCollider>().SetRadius(0.1f);
        bullet.GetComponent<SphereCollider>()->SetIsTrigger(true);
        auto& log = bullet.AddComponent<ContactRecorder>();
        // Started at 0.25, the bullet stands at 3.25 and then at 4.25. Both places are clear of
        // the near wall at z 4.0 to 4.1, so a test of the end positions alone would miss it.
        body.SetVelocity(Vector3(0, 0, 50));
        for (int i = 0; i < 10; ++i)
            world.Step(0.02f);
        std::vector<std::string> entered;
        for (const auto& e : log.log)
            if (e.what == "trigger-enter") entered.push_back(e.other);
        EXPECT_EQ(entered, (std::vector<std::string>{"near", "far"}));
    }
}

TEST_F(ContactTest, DestroyedObjectGetsNoFurtherCallbacksInItsLastFrame) {
    Box("wallA", Vector3(0, 0, 2), Vector3(4, 4, 0.2f));
    Box("wallB", Vector3(0, 0, 2.6f), Vector3(4, 4, 0.2f));
    GameObject& bullet = scene.CreateObject("bullet");
    auto& body = bullet.AddComponent<Rigidbody>();
    body.SetUseGravity(false);
    bullet.AddComponent<SphereCollider>().SetIsTrigger(true);
    // Records the hit before asking for its own destruction, so the first wall is still counted.
    // Later callbacks would land in the same log, which is how the test notices them.
    struct DieOnHit : ContactRecorder {
        void OnTriggerEnter(Collider& c) override {
            ContactRecorder::OnTriggerEnter(c);
            scene().Destroy(&gameObject());
        }
    };
    auto& log = bullet.AddComponent<DieOnHit>();
    // 30 units/s is 0.6 units per step, the same as the spacing of the walls, and ten steps go far
    // past both. A bullet that still got callbacks would count two enters.
    body.SetVelocity(Vector3(0, 0, 30));
    Steps(10); // several steps within one frame: destruction waits for the end of the frame
    EXPECT_EQ(log.Count("trigger-enter"), 1);
}

TEST_F(ContactTest, LayerMatrixAndIgnoredPairsLetBodiesPassThrough) {
    Floor();
    GameObject& ghost = Ball("ghost", Vector3(-2, 1, 0));
    ghost.SetLayer(8);
    GameObject& ignored = Ball("ignored", Vector3(2, 1, 0));
    // The control: it falls on the same floor with no ignore rule and must come to rest, which
    // shows that the other two fell because of their rules.
    GameObject& normal = Ball("normal", Vector3(0, 1, 0));
    Physics::IgnoreLayerCollision(8, 0);
    World().IgnoreCollision(*ignored.GetComponent<Collider>(),
                            *scene.Find("floor")->GetComponent<Collider>());
    // For good: switching the collider off and on again (as a grab does) keeps the pair ignored.
    ignored.GetComponent<Collider>()->SetEnabled(false);
    // A step with the collider off makes the world run without it, so switching it on again is a
    // real return and not two changes that cancel out before the next step.
    Steps(1);
    ignored.GetComponent<Collider>()->SetEnabled(true);
    Steps(60);
    EXPECT_LT(ghost.transform().Position().y, -1);
    EXPECT_LT(ignored.transform().Position().y, -1);
    EXPECT_NEAR(normal.transform().Position().y, 0.5f, 0.05f);
}

TEST_F(ContactTest, IgnoringAPairOnlyAffectsThoseTwoColliders) {
    // A body with two colliders: ignoring one of them against the floor leaves the other standing.
    Floor();
    GameObject& body = scene.CreateObject("body");
    body.transform().SetPosition(Vector3(0, 1, 0));
    body.AddComponent<Rigidbody>().SetConstraints(RigidbodyConstraints::FreezeRotation);
    auto& low = body.AddComponent<BoxCollider>();
    low.SetCenter(Vector3(0, -0.5f, 0));
    GameObject& upper = scene.CreateObject("upper", &body.transform());
    upper.transform().SetLocalPosition(Vector3(0, 0.5f, 0));
    upper.AddComponent<BoxCollider>();
    World().IgnoreCollision(low, *scene.Find("floor")->GetComponent<Collider>());
    Steps(100);
    // The low box spans 1 unit below the body's origin and the upper box 1 unit above it. With the
    // low one ignored, the origin sinks to the floor at 0; were it still solid, the body would
    // stay at 1.
    EXPECT_NEAR(body.transform().Position().y, 0.0f, 0.05f); // the upper box rests on the floor
}

} // namespace
} // namespace engine::test

namespace engine::test {
namespace {

// The game's grab, end to end: a trigger callback welds the enemy to the player (structural changes
// inside a callback), the player carries it, a throw sends it into a wall hard enough to report.
TEST_F(ContactTest, GrabCarryAndThrowThroughCallbacks) {
    Box("wall", Vector3(0, 1, 12), Vector3(10, 2, 1)).SetTag("Wall");
    Floor();
    GameObject& player = scene.CreateObject("player");
    player.transform().SetPosition(Vector3(0, 0, 0));
    auto& playerBody = player.AddComponent<Rigidbody>();
    playerBody.SetConstraints(RigidbodyConstraints::FreezeRotation);
    auto& bodyCollider = player.AddComponent<CapsuleCollider>();
    bodyCollider.SetCenter(Vector3(0, 1, 0));
    // Stands in for the carried enemy's shape in front of the player. It is off until the catch,
    // so it cannot push the enemy away before the zone reaches it.
    auto& placeholder = player.AddComponent<BoxCollider>();
    placeholder.SetCenter(Vector3(0, 1, 1.2f));
    placeholder.SetEnabled(false);
    GameObject& zone = scene.CreateObject("zone", &player.transform());
    zone.transform().SetLocalPosition(Vector3(0, 1, 1.5f));
    zone.AddComponent<BoxCollider>().SetIsTrigger(true);

    GameObject& enemy = scene.CreateObject("enemy");
    enemy.transform().SetPosition(Vector3(0, 0, 4));
    auto& enemyBody = enemy.AddComponent<Rigidbody>();
    enemyBody.SetConstraints(RigidbodyConstraints::FreezeRotation);
    auto& enemyCollider = enemy.AddComponent<CapsuleCollider>();
    enemyCollider.SetCenter(Vector3(0, 1, 0));
    auto& enemyLog = enemy.AddComponent<ContactRecorder>();

    // Sits on the zone, and its steps depend on their order. The enemy is made weightless and
    // moved to the hold point before the joint is connected, because the joint keeps the offset it
    // finds at that moment.
    struct Catcher : Component {
        Collider* body = nullptr;
        Collider* placeholder = nullptr;
        FixedJoint* joint = nullptr;
        Rigidbody* caught = nullptr;
        void OnTriggerEnter(Collider& other) override {
            Rigidbody* rb = other.AttachedRigidbody();
            // A joint already set means the hands are full. Static things such as the floor and
            // the wall have no body and are passed over, and so is a body whose object has another
            // name.
            if (joint || !rb || other.gameObject().Name() != "enemy") return;
            // Done before the move, which brings the enemy close to the player's own capsule. The
            // pair stays ignored after the throw, as the end of the test checks.
            scene().Service<PhysicsWorld>().IgnoreCollision(other, *body);
            rb->SetMass(0);
            rb->SetUseGravity(false);
            rb->SetConstraints(RigidbodyConstraints::None);
            // The zone is at the player's position plus (0, 1, 1.5). Adding (0, -1, 0.2) gives the
            // player's position plus (0, 0, 1.7), the offset checked after the catch.
            other.gameObject().transform().SetPosition(transform().Position() + Vector3(0, -1, 0.2f));
            // The zone has no body of its own, so the joint goes on the parent that has one: the
            // player.
            joint = &GetComponentInParent<Rigidbody>()->gameObject().AddComponent<FixedJoint>();
            joint->SetConnectedBody(rb);
            // The placeholder takes over as the enemy's own collider goes off, so the carried pair
            // still has a shape in front.
            placeholder->SetEnabled(true);
            other.SetEnabled(false);
            caught = rb;
        }
    };
    auto& catcher = zone.AddComponent<Catcher>();
    catcher.body = &bodyCollider;
    catcher.placeholder = &placeholder;

    // Walks the player at the enemy until the zone catches it, for at most 100 steps, or 6 units.
    // If nothing is caught, the assertion below ends the test before the null pointers are used.
    for (int i = 0; i < 100 && !catcher.caught; ++i) {
        playerBody.SetVelocity(Vector3(0, playerBody.Velocity().y, 3));
        Steps(1);
    }
    ASSERT_NE(catcher.caught, nullptr);
    Steps(1);
    const Vector3 offset = enemy.transform().Position() - player.transform().Position();
    EXPECT_NEAR(offset.z, 1.7f, 0.05f); // welded at the hold point
    for (int i = 0; i < 50; ++i) {
        playerBody.SetVelocity(Vector3(2, playerBody.Velocity().y, 0));
        Steps(1);
    }
    EXPECT_LT(Distance(enemy.transform().Position() - player.transform().Position(), offset), 0.05f);

    // Throw: release, restore the body, push it at the wall.
    scene.Destroy(catcher.joint);
    // The joint goes only at the end of the frame. It has to be gone before the impulse, or the
    // throw would pull the player along.
    scene.RunEndOfFrame();
    enemyCollider.SetEnabled(true);
    // Turned off before the throw, so the enemy does not start inside a solid box.
    placeholder.SetEnabled(false);
    // The mass must be back before the impulse is applied: 20 / 1 gives 20 units/s, while the tiny
    // mass used for carrying would give an enormous speed.
    enemyBody.SetMass(1);
    enemyBody.SetUseGravity(true);
    enemyBody.SetConstraints(RigidbodyConstraints::FreezeRotation);
    playerBody.SetVelocity(Vector3(0));
    enemyBody.AddForce(Vector3(0, 0, 20), ForceMode::Impulse);
    Steps(60);
    int wallHits = 0;
    for (const auto& e : enemyLog.log)
        if (e.what == "collision-enter" && e.other == "wall") {
            ++wallHits;
            EXPECT_GT(Magnitude(e.impulse), 2);
        }
    // A single enter for the whole flight: sliding or resting against the wall afterwards must not
    // count as a new hit.
    EXPECT_EQ(wallHits, 1);
    EXPECT_TRUE(World().IsIgnoringCollision(enemyCollider, bodyCollider));
}

} // namespace
} // namespace engine::test
