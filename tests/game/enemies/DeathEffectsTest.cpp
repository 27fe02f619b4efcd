// What a killed enemy leaves behind, on the real game scene: the explosion, the blood, and the
// ragdoll (its pose, its start velocity, its rest on the floor, its 8.5 s life), or no ragdoll at all.
// Also the bone copy between rigs that the ragdoll relies on.
#include <gtest/gtest.h>

#include "game/enemies/CombatSession.h"
#include "game/enemies/EnemyKillVisualEffects.h"
#include "game/player/AvatarBones.h"
#include "game/player/RegdollController.h"
#include "game/presentation/BloodProjectorCreator.h"
#include "platform/core/Log.h"
#include "platform/physics/CharacterJoint.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Rigidbody.h"
#include "platform/render/DecalProjector.h"
#include "platform/render/ParticleSystem.h"

using namespace spine_test;
using engine::Vector3;

namespace {

class DeathEffects : public ::testing::Test {
protected:
    TempFolder data{"death"};
};

std::vector<engine::GameObject*> Ragdolls(engine::Scene& scene) {
    std::vector<engine::GameObject*> out;
    for (RegdollController* r : scene.FindObjectsOfType<RegdollController>())
        if (!r->gameObject().IsDestroying()) out.push_back(&r->gameObject());
    return out;
}

int LiveDecals(engine::Scene& scene) {
    int n = 0;
    for (engine::DecalProjector* d : scene.FindObjectsOfType<engine::DecalProjector>())
        n += !d->gameObject().IsDestroying();
    return n;
}

// The lowest point of any of the ragdoll's colliders, world height (exact for its boxes, spheres and
// capsules with uniform scale across their axis).
float LowestPoint(engine::GameObject& ragdoll) {
    float lowest = 1e9f;
    for (engine::Collider* c : ragdoll.GetComponentsInChildren<engine::Collider>()) {
        const engine::Transform& t = c->transform();
        const Vector3 scale = t.LossyScale();
        const Vector3 centre = t.TransformPoint(c->Center());
        if (auto* sphere = dynamic_cast<engine::SphereCollider*>(c)) {
            lowest = std::min(lowest, centre.y - sphere->Radius() * std::max({scale.x, scale.y, scale.z}));
        } else if (auto* capsule = dynamic_cast<engine::CapsuleCollider*>(c)) {
            const float r = capsule->Radius() * std::max(scale.x, scale.z);
            const float half = std::max(0.0f, capsule->Height() * scale.y * 0.5f - r);
            const Vector3 up = t.Rotation() * Vector3(0, 1, 0);
            lowest = std::min(lowest, std::min(centre.y + up.y * half, centre.y - up.y * half) - r);
        } else {
            Vector3 lo, hi;
            c->GetWorldBounds(lo, hi); // boxes: exact
            lowest = std::min(lowest, lo.y);
        }
    }
    return lowest;
}

// The worst gap between the two sides of any joint, world units.
float WorstJointGap(engine::GameObject& ragdoll) {
    float worst = 0;
    for (engine::CharacterJoint* j : ragdoll.GetComponentsInChildren<engine::CharacterJoint>()) {
        const engine::Rigidbody* other = j->ConnectedBody();
        if (!other) continue;
        const Vector3 mine = j->transform().TransformPoint(j->Anchor());
        const Vector3 theirs = other->transform().TransformPoint(j->ConnectedAnchor());
        worst = std::max(worst, engine::Distance(mine, theirs));
    }
    return worst;
}

TEST_F(DeathEffects, AKillLeavesAnExplosionBloodAndARagdollFlungAtOneAndAHalfTimesTheVelocity) {
    CombatSession s(data.Path());
    ASSERT_TRUE(GameConfigProvider::Config()->isRegdollEnabled);
    engine::GameObject& enemy = s.SpawnEnemy(-4.8f, 8); // a wall 1.7 units to its left
    s.SpawnWall({-6.5f, 1, 8}, {1, 2, 6});
    auto& body = *enemy.GetComponent<engine::Rigidbody>();
    body.SetVelocity({4, 0, 2});
    const engine::Handle<engine::GameObject> enemyHandle(&enemy);
    const engine::Transform* level = enemy.transform().Parent();
    // Pose the rig: the ragdoll starts in it.
    engine::Transform* arm = enemy.transform().Find("Model/Hips/Spine/LeftArm");
    ASSERT_NE(arm, nullptr);
    arm->SetLocalRotation(engine::Euler(0, 0, -70));

    Get<EnemyKilledDetector>(enemy).OnKill(EnemyKillReason::HitWall);
    const auto dolls = Ragdolls(s.Scene());
    ASSERT_EQ(dolls.size(), 1u);
    engine::GameObject& doll = *dolls.front();
    EXPECT_EQ(doll.transform().Parent(), level);
    EXPECT_NEAR(engine::Distance(doll.transform().Position(), enemy.transform().Position()), 0, 1e-4f);
    engine::Transform* dollArm = doll.transform().Find("Model/Hips/Spine/LeftArm");
    ASSERT_NE(dollArm, nullptr);
    EXPECT_LT(engine::Angle(dollArm->LocalRotation(), arm->LocalRotation()), 0.01f);
    for (const auto& b : doll.GetComponent<RegdollController>()->Bodies()) {
        ASSERT_TRUE(b);
        EXPECT_NEAR(engine::Distance(b->Velocity(), Vector3(6, 0, 3)), 0, 1e-3f) << b->name();
    }
    EXPECT_GE(LiveDecals(s.Scene()), 1); // the wall and the floor take blood
    bool exploding = false;
    for (engine::ParticleSystem* p : s.Scene().FindObjectsOfType<engine::ParticleSystem>())
        exploding |= p->gameObject().Name() == "Explosion" && p->IsPlaying() && !p->transform().Parent();
    EXPECT_TRUE(exploding);

    s.Step();
    EXPECT_FALSE(enemyHandle); // gone at the end of the kill's frame
    const engine::Handle<engine::GameObject> dollHandle(&doll);
    // It tumbles, lands and lies still on the floor, in one piece.
    float lowest = 1e9f, lowestAtRest = 1e9f, worstGap = 0;
    while (engine::Time::Now() < 7.0f - 0.1f + 0.5f) { // the kill came half a second in
        s.Step(1, 1.0f / 30);
        const float low = LowestPoint(*dollHandle);
        lowest = std::min(lowest, low);
        if (engine::Time::Now() > 5) lowestAtRest = std::min(lowestAtRest, low);
        worstGap = std::max(worstGap, WorstJointGap(*dollHandle));
    }
    EXPECT_GT(lowest, -0.06f) << "a part went through the ground on landing";
    EXPECT_GT(lowestAtRest, -0.02f) << "a part lies below the ground";
    EXPECT_LT(worstGap, 0.08f) << "a joint came apart";
    for (const auto& b : dollHandle->GetComponent<RegdollController>()->Bodies())
        EXPECT_LT(engine::Magnitude(b->Velocity()), 0.4f) << b->name() << " still moving";
    ASSERT_TRUE(dollHandle);
    // Then it sinks for 1.5 s and is gone.
    s.StepSeconds(0.9f);
    ASSERT_TRUE(dollHandle);
    EXPECT_LT(dollHandle->transform().GetChild(0)->Position().y, -0.1f);
    s.StepSeconds(0.9f);
    EXPECT_FALSE(dollHandle);
}

TEST_F(DeathEffects, WithRagdollsOffTheEnemyVanishesAtOnceLeavingExplosionAndBlood) {
    CombatSession s(data.Path());
    GameConfigProvider::Config()->isRegdollEnabled = false;
    engine::GameObject& enemy = s.SpawnEnemy(0, 8);
    const engine::Handle<engine::GameObject> handle(&enemy);
    Get<EnemyKilledDetector>(enemy).OnKill(EnemyKillReason::Bullet);
    EXPECT_FALSE(handle); // destroyed: absent from the kill on, removed at the end of the frame
    EXPECT_TRUE(Ragdolls(s.Scene()).empty());
    s.Step();
    EXPECT_FALSE(handle);
    EXPECT_TRUE(Ragdolls(s.Scene()).empty());
    EXPECT_GE(LiveDecals(s.Scene()), 3); // in the open: the floor alone, 3 or 4
    s.StepSeconds(4.5f);
    bool explosion = false;
    for (engine::ParticleSystem* p : s.Scene().FindObjectsOfType<engine::ParticleSystem>())
        explosion |= p->gameObject().Name() == "Explosion" && !p->transform().Parent() &&
                     !p->gameObject().IsDestroying();
    EXPECT_TRUE(explosion);
    s.StepSeconds(1.0f); // destroyed 5 s after the kill
    explosion = false;
    for (engine::ParticleSystem* p : s.Scene().FindObjectsOfType<engine::ParticleSystem>())
        explosion |= p->gameObject().Name() == "Explosion" && !p->transform().Parent(); // detached ones
    EXPECT_FALSE(explosion);
}

TEST_F(DeathEffects, TheRagdollListsTheEnemyRigsBonesInOrderAndMismatchedRigsCopyTheSmallerCount) {
    CombatSession s(data.Path());
    engine::GameObject& enemy = s.SpawnEnemy(0, 8);
    auto prefab = engine::AssetDatabase::Main().LoadPrefab("prefabs/enemy_regdoll.json");
    engine::GameObject& doll =
        engine::Instantiate(s.Scene(), *prefab, {0, 1, 12}, engine::QuaternionIdentity());
    auto& mine = Get<AvatarBones>(enemy);
    auto& theirs = Get<AvatarBones>(doll);
    ASSERT_EQ(mine.Bones().size(), theirs.Bones().size());
    ASSERT_GE(mine.Bones().size(), 9u);
    for (std::size_t i = 0; i < mine.Bones().size(); ++i)
        EXPECT_EQ(mine.Bones()[i]->gameObject().Name(), theirs.Bones()[i]->gameObject().Name()) << i;

    // A rig of three bones copies three, and says so once.
    engine::GameObject& small = s.Scene().CreateObject("Small Rig");
    engine::GameObject& hips = s.Scene().CreateObject("Hips", &small.transform());
    s.Scene().CreateObject("HipsMesh", &hips.transform()).transform().SetLocalPosition({0, 5, 0});
    s.Scene().CreateObject("Spine", &hips.transform()).transform().SetLocalPosition({0, 7, 0});
    auto& smallBones = small.AddComponent<AvatarBones>();
    engine::LogCapture log;
    theirs.CopyFrom(smallBones);
    theirs.CopyFrom(smallBones);
    EXPECT_EQ(smallBones.Bones().size(), 3u);
    EXPECT_NEAR(theirs.Bones()[1]->LocalPosition().y, 5, 1e-5f);
    EXPECT_NEAR(theirs.Bones()[2]->LocalPosition().y, 7, 1e-5f);
    EXPECT_NEAR(theirs.Bones()[3]->LocalPosition().y, mine.Bones()[3]->LocalPosition().y, 1e-5f); // untouched
    int warnings = 0;
    for (const auto& r : log.Records())
        warnings += r.text.find("only the first 3") != std::string::npos;
    EXPECT_EQ(warnings, 1);
}

} // namespace
