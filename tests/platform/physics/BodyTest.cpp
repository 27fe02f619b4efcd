// Rigid bodies: forces, drag, constraints, joints, and the transform <-> body link.
#include "PhysicsFixture.h"
#include "platform/app/FrameLoop.h"
#include "platform/core/Log.h"

namespace engine::test {
namespace {

using BodyTest = PhysicsTest;

struct ForceCase {
    ForceMode mode;
    Vector3 expectedVelocity; // after one 0.02 s step, mass 2, force (10, 0, 0), no gravity
};
// googletest finds this overload by argument-dependent lookup and uses it to name the parameter in
// its output; without it the struct would be printed as raw bytes.
void PrintTo(const ForceCase& c, std::ostream* os) {
    *os << "mode " << static_cast<int>(c.mode);
}

// The fixture already derives from testing::Test, so only the parameter interface is added;
// TestWithParam would bring in a second Test base.
class ForceModeTest : public PhysicsTest, public ::testing::WithParamInterface<ForceCase> {};

TEST_P(ForceModeTest, ChangesVelocityByMode) {
    GameObject& ball = Ball("ball", Vector3(0, 5, 0), 0.5f, 2);
    auto& body = *ball.GetComponent<Rigidbody>();
    body.SetUseGravity(false);
    body.SetAngularDrag(0);
    body.AddForce(Vector3(10, 0, 0), GetParam().mode);
    Steps(1);
    EXPECT_NEAR(body.Velocity().x, GetParam().expectedVelocity.x, 1e-4f);
    EXPECT_NEAR(body.Velocity().y, 0, 1e-6f);
    Steps(1); // forces last one step only; velocity changes stay
    EXPECT_NEAR(body.Velocity().x, GetParam().expectedVelocity.x, 1e-4f);
}

// With mass 2 and a 0.02 s step, Force gives 10 / 2 * 0.02 = 0.1 and Acceleration leaves out the
// mass: 0.2. Impulse leaves out the time: 10 / 2 = 5. VelocityChange leaves out both: 10.
INSTANTIATE_TEST_SUITE_P(Modes, ForceModeTest,
                         ::testing::Values(ForceCase{ForceMode::Force, Vector3(10.0f / 2 * 0.02f, 0, 0)},
                                           ForceCase{ForceMode::Acceleration, Vector3(10 * 0.02f, 0, 0)},
                                           ForceCase{ForceMode::Impulse, Vector3(5, 0, 0)},
                                           ForceCase{ForceMode::VelocityChange, Vector3(10, 0, 0)}));

// No step runs between the calls and the reads, so both modes must change the velocity inside
// AddForce. The impulse is divided by the mass, 8 / 4 = 2, while the velocity change ignores it.
TEST_F(BodyTest, ImpulseAndVelocityChangeApplyAtOnce) {
    auto& body = *Ball("ball", Vector3(0, 5, 0), 0.5f, 4).GetComponent<Rigidbody>();
    body.AddForce(Vector3(0, 0, 8), ForceMode::Impulse);
    EXPECT_FLOAT_EQ(body.Velocity().z, 2);
    body.AddForce(Vector3(1, 0, 0), ForceMode::VelocityChange);
    EXPECT_FLOAT_EQ(body.Velocity().x, 1);
}

TEST_F(BodyTest, DragDampsVelocityByTheEngineFormula) {
    auto& body = *Ball("ball", Vector3(0, 5, 0)).GetComponent<Rigidbody>();
    body.SetUseGravity(false);
    body.SetDrag(2);
    body.SetVelocity(Vector3(10, 0, 0));
    Steps(1);
    // One step keeps 1 - 2 * 0.02 = 0.96 of the speed, so 10 becomes 9.6.
    EXPECT_NEAR(body.Velocity().x, 10 * (1 - 2 * 0.02f), 1e-4f);
    body.SetDrag(100); // 1 - 100 * 0.02 < 0: stops dead, never reverses
    Steps(1);
    EXPECT_EQ(body.Velocity().x, 0);
}

TEST_F(BodyTest, ZeroMassIsATinyDynamicMass) {
    Floor();
    auto& body = *Ball("ball", Vector3(0, 2, 0)).GetComponent<Rigidbody>();
    body.SetMass(0);
    EXPECT_FLOAT_EQ(body.Mass(), Rigidbody::MinimumMass);
    // Ten steps are 0.2 s, in which a free body drops about 0.2 units: enough to tell it from a
    // static one, and still well above the floor.
    Steps(10);
    EXPECT_LT(body.Position().y, 2); // falls: not static
    Steps(200);
    EXPECT_NEAR(body.Position().y, 0.5f, 0.05f); // and rests on the floor
}

TEST_F(BodyTest, FrozenRotationStaysFrozenUnderTorque) {
    auto& frozen = *Ball("frozen", Vector3(0, 5, 0)).GetComponent<Rigidbody>();
    auto& free = *Ball("free", Vector3(5, 5, 0)).GetComponent<Rigidbody>();
    frozen.SetConstraints(RigidbodyConstraints::FreezeRotation | RigidbodyConstraints::FreezePositionY);
    // A torque lasts one step, so it is applied anew before each. The free ball gets the same
    // torque and serves as the control: it shows that the torque and gravity would have moved the
    // frozen one.
    for (int i = 0; i < 50; ++i) {
        frozen.AddTorque(Vector3(3, 5, 7));
        free.AddTorque(Vector3(3, 5, 7));
        Steps(1);
    }
    EXPECT_EQ(frozen.AngularVelocity(), Vector3(0));
    EXPECT_LT(Angle(frozen.Rotation(), QuaternionIdentity()), 1e-3f);
    EXPECT_FLOAT_EQ(frozen.Position().y, 5); // gravity cannot move a frozen axis
    EXPECT_GT(Angle(free.Rotation(), QuaternionIdentity()), 10);
    EXPECT_LT(free.Position().y, 4);
}

TEST_F(BodyTest, FreezingOneRotationAxisKeepsTheOthers) {
    auto& body = *Ball("ball", Vector3(0, 5, 0)).GetComponent<Rigidbody>();
    body.SetUseGravity(false);
    body.SetConstraints(RigidbodyConstraints::FreezeRotationX | RigidbodyConstraints::FreezeRotationZ);
    body.SetAngularVelocity(Vector3(4, 2, 4));
    // Read before any step: the frozen x and z parts are dropped as the velocity is set, not later
    // by the solver.
    EXPECT_EQ(body.AngularVelocity(), Vector3(0, 2, 0));
    Steps(10);
    // The test sets no angular drag and expects 0.05: each step keeps 1 - 0.05 * 0.02 = 0.999 of
    // the spin, so ten steps leave about 1.98 of the 2.
    EXPECT_NEAR(body.AngularVelocity().y, 2 * std::pow(1 - 0.05f * 0.02f, 10.0f), 1e-3f);
}

TEST_F(BodyTest, TransformFollowsTheBodyAndMovingItTeleports) {
    Floor();
    GameObject& ball = Ball("ball", Vector3(0, 3, 0));
    Steps(5);
    auto& body = *ball.GetComponent<Rigidbody>();
    EXPECT_LT(ball.transform().Position().y, 3);
    EXPECT_EQ(ball.transform().Position(), body.Position());
    const Vector3 velocity = body.Velocity();
    ball.transform().SetPosition(Vector3(10, 4, -3));
    Steps(1);
    EXPECT_NEAR(ball.transform().Position().x, 10, 1e-4f);
    EXPECT_NEAR(ball.transform().Position().z, -3, 1e-4f);
    // The step adds gravity to the velocity first and then moves by the new velocity. After five
    // steps of falling the speed is about -0.98, so the ball ends near 4 + (-0.98 - 0.196) * 0.02
    // = 3.976.
    EXPECT_NEAR(ball.transform().Position().y, 4 + (velocity.y - 9.81f * 0.02f) * 0.02f,
                1e-3f); // velocity kept
}

TEST_F(BodyTest, ChildColliderMovesWithItsParentsBody) {
    Floor();
    GameObject& root = scene.CreateObject("root");
    root.transform().SetPosition(Vector3(0, 3, 0));
    root.AddComponent<Rigidbody>();
    GameObject& part = scene.CreateObject("part", &root.transform());
    part.transform().SetLocalPosition(Vector3(0, 1, 0));
    auto& shape = part.AddComponent<SphereCollider>();
    EXPECT_EQ(shape.AttachedRigidbody(), root.GetComponent<Rigidbody>());
    // The root has no shape of its own, so nothing holds it at the floor; only the child's sphere
    // can stop the fall.
    Steps(200);
    // The body fell until its only shape, the child sphere (radius 0.5), rested on the floor.
    EXPECT_NEAR(part.transform().Position().y, 0.5f, 0.05f);
}

TEST_F(BodyTest, KinematicBodyMovesOnlyByCodeAndPushes) {
    Floor();
    GameObject& pusher = Box("pusher", Vector3(-3, 0.5f, 0), Vector3(1, 1, 1));
    auto& kinematic = pusher.AddComponent<Rigidbody>();
    kinematic.SetIsKinematic(true);
    GameObject& ball = Ball("ball", Vector3(0, 0.5f, 0));
    Steps(5);
    EXPECT_FLOAT_EQ(pusher.transform().Position().y, 0.5f); // no gravity on kinematic bodies
    // Each step moves the target 0.05 further, and the last one, i = 99, gives -3 + 0.05 * 100 =
    // 2. The box's front face is then at 2.5, which is why the ball's centre must lie beyond that.
    for (int i = 0; i < 100; ++i) {
        kinematic.MovePosition(Vector3(-3 + 0.05f * (i + 1), 0.5f, 0));
        Steps(1);
    }
    EXPECT_NEAR(pusher.transform().Position().x, 2, 1e-4f);
    EXPECT_GT(ball.transform().Position().x, 2.5f); // pushed ahead of it
}

TEST_F(BodyTest, FixedJointKeepsTwoBodiesTogetherUntilDestroyed) {
    Floor();
    GameObject& holder = Ball("holder", Vector3(0, 0.5f, 0));
    GameObject& held = Ball("held", Vector3(0, 1.5f, 1.2f));
    auto& heldBody = *held.GetComponent<Rigidbody>();
    heldBody.SetMass(0); // weightless while held, as the game does
    heldBody.SetUseGravity(false);
    auto& joint = holder.AddComponent<FixedJoint>();
    joint.SetConnectedBody(&heldBody);
    heldBody.SetUseGravity(true); // gravity back on: only the joint keeps it up
    auto& holderBody = *holder.GetComponent<Rigidbody>();
    holderBody.SetConstraints(RigidbodyConstraints::FreezeRotation);
    const Vector3 offset = held.transform().Position() - holder.transform().Position();
    for (int i = 0; i < 100; ++i) {
        // Only x and z are driven. Keeping the current y leaves gravity and the floor contact to
        // the solver.
        holderBody.SetVelocity(Vector3(3, holderBody.Velocity().y, 0));
        Steps(1);
    }
    EXPECT_GT(holder.transform().Position().x, 4);
    const Vector3 now = held.transform().Position() - holder.transform().Position();
    EXPECT_LT(Distance(now, offset), 0.02f);
    // Auto-configured where the bodies were: the holder's origin seen from the held body.
    EXPECT_NEAR(joint.ConnectedAnchor().y, -1, 1e-4f);
    // The holder at (0, 0.5, 0) minus the held body at (0, 1.5, 1.2) gives (0, -1, -1.2). The
    // anchor still holds these starting values after the pair has travelled.
    EXPECT_NEAR(joint.ConnectedAnchor().z, -1.2f, 1e-4f);

    scene.Destroy(&joint);
    // Destroy only marks the joint; it goes at the end of the frame. Without this call the steps
    // below would still run with the bodies welded.
    scene.RunEndOfFrame();
    Steps(50);
    EXPECT_LT(held.transform().Position().y, 1.0f); // falls once released
}

TEST_F(BodyTest, JointWhoseConnectedBodyIsDestroyedFreesTheOwnBody) {
    GameObject& holder = Ball("holder", Vector3(0, 5, 0));
    GameObject& held = Ball("held", Vector3(0, 5, 1.2f));
    auto& joint = holder.AddComponent<FixedJoint>();
    joint.SetConnectedBody(held.GetComponent<Rigidbody>());
    Steps(5);
    scene.Destroy(&held);
    scene.RunEndOfFrame();
    Steps(25);
    // Thirty steps in all are 0.6 s of free fall, about 1.8 units, so the holder should be near
    // 3.2. A joint that fell back to anchoring it in the world would have kept it close to 5.
    EXPECT_LT(holder.transform().Position().y, 4.0f); // falls: not welded to the world
}

TEST_F(BodyTest, FrameLoopStepsThePhysicsOncePerFixedStep) {
    Ball("ball", Vector3(0, 10, 0));
    FrameLoop loop(scene);
    loop.Step(0.05f); // two fixed steps, 0.01 s carried over
    EXPECT_EQ(World().StepCount(), 2u);
    // The 0.01 s left over and this 0.01 s make one full 0.02 s step; without the carry no step
    // would run here.
    loop.Step(0.01f);
    EXPECT_EQ(World().StepCount(), 3u);
}

TEST_F(BodyTest, MeshColliderUnderABodyIsRefusedWithAnError) {
    LogCapture log;
    GameObject& go = scene.CreateObject("rock");
    go.AddComponent<Rigidbody>();
    go.AddComponent<MeshCollider>().SetMesh({{0, 0, 0}, {1, 0, 0}, {0, 0, 1}}, {0, 1, 2});
    Steps(1);
    EXPECT_TRUE(log.HasFragment(LogLevel::Error, "MeshCollider on 'rock'"));
    GameObject& bad = scene.CreateObject("bad");
    // The indices 1 and 2 point past the single vertex. This is refused inside SetMesh, with no
    // step needed, and the collider keeps no triangles.
    bad.AddComponent<MeshCollider>().SetMesh({{0, 0, 0}}, {0, 1, 2});
    EXPECT_TRUE(log.HasFragment(LogLevel::Error, "MeshCollider on 'bad': malformed mesh"));
    EXPECT_TRUE(bad.GetComponent<MeshCollider>()->Triangles().empty());
}

TEST_F(BodyTest, AWeightlessBodyWeldedToAHeavyOneFollowsItsTurnsAndMovesExactly) {
    // A carried body (mass 0 = 1e-7 kg) on a 1 kg holder turned by code every step, as steering does.
    GameObject& holder = Ball("holder", Vector3(0, 1, 0));
    holder.GetComponent<Rigidbody>()->SetUseGravity(false);
    holder.GetComponent<Rigidbody>()->SetConstraints(RigidbodyConstraints::FreezeRotation);
    GameObject& held = Ball("held", Vector3(0, 1, 1.2f), 0.4f, 0);
    held.GetComponent<Rigidbody>()->SetUseGravity(false);
    auto& joint = holder.AddComponent<FixedJoint>();
    joint.SetConnectedBody(held.GetComponent<Rigidbody>());
    Steps(1);
    // The held body's place in the holder's own space. It is taken after the first step and is the
    // reference for every later one, so a slow drift would show as well as a sudden lag.
    const Vector3 local = holder.transform().InverseTransformPoint(held.transform().Position());
    auto& body = *holder.GetComponent<Rigidbody>();
    float worst = 0;
    for (int i = 0; i < 100; ++i) {
        // Each step turns the holder 15% of the way to its target: 13.5 degrees at first, and
        // about 27 when the target flips at i = 50. With an arm of 1.2 those turns move the held
        // body about 0.28 and 0.56 units in one step, against a tolerance of 0.001.
        body.SetRotation(Slerp(body.Rotation(), Euler(0, i < 50 ? 90.0f : -90.0f, 0), 0.15f));
        body.SetVelocity(body.Rotation() * Vector3(0, 0, 5));
        Steps(1);
        const Vector3 expected = holder.transform().TransformPoint(local);
        worst = std::max(worst, Distance(held.transform().Position(), expected));
    }
    EXPECT_LT(worst, 1e-3f);
    // By the last step the turn has all but settled, so the swing adds next to nothing and both
    // bodies should share one velocity.
    EXPECT_LT(Magnitude(held.GetComponent<Rigidbody>()->Velocity() - body.Velocity()), 1e-2f);
}

} // namespace
} // namespace engine::test
