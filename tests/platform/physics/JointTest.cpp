// Ragdoll joints on a real Bullet world: cone and hinge limits hold against hard pushes, the joint
// point never separates, joined bodies do not collide, and the rest pose is the one at enabling.
#include "PhysicsFixture.h"
#include "platform/physics/CharacterJoint.h"

namespace engine::test {
namespace {

class JointTest : public PhysicsTest {
protected:
    // A limb 1 unit long hanging straight down from the world point (0, 5, 0), its object at the top.
    GameObject& Limb(const std::string& name, const Vector3& top) {
        GameObject& go = scene.CreateObject(name);
        go.transform().SetPosition(top);
        auto& capsule = go.AddComponent<CapsuleCollider>();
        capsule.SetRadius(0.1f);
        capsule.SetHeight(1.0f);
        capsule.SetCenter(Vector3(0, -0.5f, 0));
        go.AddComponent<Rigidbody>().SetMass(2);
        return go;
    }
    // Angle in degrees between the limb's direction (its local -y) and straight down.
    static float Swing(const GameObject& limb) {
        return Angle(limb.transform().Rotation() * Vector3(0, -1, 0), {0, -1, 0});
    }
};

// A steady load (gravity turned sideways, a torque) pins the limb against its limit: it must come to
// rest there, neither short of it nor past it.
TEST_F(JointTest, ConeSwingStopsAtItsLimitAboutEachAxis) {
    struct Case {
        const char* pull;
        Vector3 gravity;
        float limit; // the swing limit that direction meets
    };
    // Axis along the bone (down), swing axis x: swinging about x (towards z) meets swing 1, swinging
    // about z (towards x) meets swing 2.
    for (const Case c : {Case{"towards z", {0, -5, 30}, 60}, Case{"towards x", {30, -5, 0}, 15}}) {
        Physics::SetGravity(c.gravity);
        GameObject& limb = Limb(c.pull, {0, 5, 0});
        auto& joint = limb.AddComponent<CharacterJoint>();
        joint.SetAxis({0, -1, 0});
        joint.SetSwingAxis({1, 0, 0});
        joint.SetConeLimits(10, 60, 15);
        float widest = 0;
        for (int i = 0; i < 150; ++i) {
            Steps(1);
            widest = std::max(widest, Swing(limb));
        }
        EXPECT_NEAR(Swing(limb), c.limit, 3) << c.pull;
        EXPECT_LT(widest, c.limit + 8) << c.pull; // the swing up overshoots a little at most
        EXPECT_LT(Distance(limb.transform().Position(), {0, 5, 0}), 0.03f) << c.pull;
        scene.Destroy(&limb);
        scene.RunEndOfFrame();
    }
}

TEST_F(JointTest, ConeTwistStopsAtItsLimit) {
    Physics::SetGravity(Vector3(0));
    GameObject& limb = Limb("limb", {0, 5, 0});
    auto& joint = limb.AddComponent<CharacterJoint>();
    joint.SetAxis({0, -1, 0});
    joint.SetConeLimits(25, 30, 30);
    auto& body = *limb.GetComponent<Rigidbody>();
    auto twist = [&] {
        return std::fabs(SignedAngle({1, 0, 0}, limb.transform().Rotation() * Vector3(1, 0, 0), {0, 1, 0}));
    };
    float widest = 0;
    for (int i = 0; i < 100; ++i) {
        body.AddTorque({0, 3, 0});
        Steps(1);
        widest = std::max(widest, twist());
    }
    EXPECT_NEAR(twist(), 25, 3);
    EXPECT_LT(widest, 25 + 8);
    EXPECT_LT(Swing(limb), 3);
}

TEST_F(JointTest, HingeTurnsOnlyAboutItsAxisBetweenItsLimits) {
    struct Case {
        Vector3 gravity; // with a part along the hinge axis, which the hinge refuses
        float rest;      // degrees about +x from hanging straight down
    };
    // Turning -y towards +z is a negative turn about +x.
    for (const Case c : {Case{{5, -5, 30}, -10}, Case{{5, -5, -30}, 80}}) {
        Physics::SetGravity(c.gravity);
        GameObject& upper = Limb("upper", {0, 5, 0});
        upper.GetComponent<Rigidbody>()->SetIsKinematic(true);
        GameObject& lower = Limb("lower", {0, 4, 0});
        auto& hinge = lower.AddComponent<CharacterJoint>();
        hinge.SetKind(CharacterJointKind::Hinge);
        hinge.SetConnectedBody(upper.GetComponent<Rigidbody>());
        hinge.SetAxis({1, 0, 0});
        hinge.SetHingeLimits(-10, 80);
        Steps(150);
        const Vector3 down = lower.transform().Rotation() * Vector3(0, -1, 0);
        EXPECT_NEAR(SignedAngle({0, -1, 0}, down, {1, 0, 0}), c.rest, 3) << c.gravity.z;
        EXPECT_LT(std::fabs(Dot(down, {1, 0, 0})), 0.03f) << c.gravity.z;
        EXPECT_LT(Distance(lower.transform().Position(), {0, 4, 0}), 0.03f) << c.gravity.z;
        scene.Destroy(&upper);
        scene.Destroy(&lower);
        scene.RunEndOfFrame();
    }
}

TEST_F(JointTest, JoinedBodiesOverlappingAtTheJointDoNotCollide) {
    GameObject& upper = Limb("upper", {0, 5, 0});
    upper.GetComponent<Rigidbody>()->SetIsKinematic(true);
    GameObject& lower = Limb("lower", {0, 4.2f, 0}); // 0.2 units inside the upper limb
    auto& recorder = lower.AddComponent<ContactRecorder>();
    auto& joint = lower.AddComponent<CharacterJoint>();
    joint.SetConnectedBody(upper.GetComponent<Rigidbody>());
    joint.SetAxis({0, -1, 0});
    Steps(60);
    EXPECT_EQ(recorder.Count("collision-enter"), 0);
    EXPECT_LT(Distance(lower.transform().Position(), {0, 4.2f, 0}), 0.02f);
}

TEST_F(JointTest, TheRestPoseIsThePlacementWhenTheJointIsEnabled) {
    Physics::SetGravity(Vector3(0));
    GameObject& limb = Limb("limb", {0, 5, 0});
    auto& joint = limb.AddComponent<CharacterJoint>();
    joint.SetAxis({0, -1, 0});
    joint.SetConeLimits(5, 5, 5);
    // Moved to 40 degrees before the first step: the joint pulls it back near its rest pose.
    limb.transform().SetRotation(AngleAxis(40, {1, 0, 0}));
    Steps(60);
    EXPECT_LT(Swing(limb), 9);
}

TEST_F(JointTest, DestroyingTheConnectedBodyFreesTheLimb) {
    GameObject& upper = Limb("upper", {0, 5, 0});
    upper.GetComponent<Rigidbody>()->SetIsKinematic(true);
    GameObject& lower = Limb("lower", {0, 4, 0});
    auto& joint = lower.AddComponent<CharacterJoint>();
    joint.SetConnectedBody(upper.GetComponent<Rigidbody>());
    Steps(10);
    EXPECT_GT(lower.transform().Position().y, 3.9f);
    scene.Destroy(&upper);
    scene.RunEndOfFrame();
    Steps(30);
    EXPECT_LT(lower.transform().Position().y, 3.0f);
    EXPECT_EQ(joint.ConnectedBody(), nullptr);
}

} // namespace
} // namespace engine::test
