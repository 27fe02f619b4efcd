// The navigation mesh of the real game scene: baked at every level load from the new level's static
// colliders only, although the old level is still in the scene until the end of that frame.
#include <gtest/gtest.h>

#include <vector>

#include "game/support/GameSession.h"
#include "platform/navigation/NavMesh.h"
#include "platform/physics/Collider.h"

using namespace spine_test;
using engine::Vector3;

namespace {

struct Box {
    Vector3 min, max;
    bool Near(const Vector3& p, float margin) const {
        return p.x >= min.x - margin && p.x <= max.x + margin && p.z >= min.z - margin &&
               p.z <= max.z + margin;
    }
};

// The walls of a level instance (objects tagged "Wall"), as world boxes.
std::vector<Box> WallsOf(engine::GameObject& level) {
    std::vector<Box> walls;
    for (engine::BoxCollider* c : level.GetComponentsInChildren<engine::BoxCollider>())
        if (c->CompareTag("Wall")) {
            Box b;
            c->GetWorldBounds(b.min, b.max);
            walls.push_back(b);
        }
    return walls;
}

Vector3 FloorCentre(const Box& b) {
    return {(b.min.x + b.max.x) / 2, 0, (b.min.z + b.max.z) / 2};
}

TEST(LevelNavigation, EveryLevelLoadBakesAMeshOfTheNewLevelAlone) {
    TempFolder data("levelnav");
    GameSession s(data.Path());
    s.Step(2);
    engine::NavMesh& mesh = s.Scene().Service<engine::NavMesh>();
    ASSERT_TRUE(mesh.IsBaked()) << "the first level's mesh";
    engine::GameObject* first = s.Levels().CurrentLevelInstance();
    ASSERT_NE(first, nullptr);
    const std::vector<Box> oldWalls = WallsOf(*first);
    for (const Box& w : oldWalls)
        EXPECT_FALSE(mesh.SamplePosition(FloorCentre(w), 0.4f).hit) << "walls are carved out";

    s.Levels().LoadLevel(1); // the first level goes only at the end of this frame
    engine::GameObject* second = s.Levels().CurrentLevelInstance();
    ASSERT_NE(second, first);
    const std::vector<Box> newWalls = WallsOf(*second);
    for (const Box& w : newWalls)
        EXPECT_FALSE(mesh.SamplePosition(FloorCentre(w), 0.4f).hit);
    int checked = 0;
    for (const Box& w : oldWalls) {
        const Vector3 p = FloorCentre(w);
        bool coveredNow = false;
        for (const Box& n : newWalls)
            coveredNow = coveredNow || n.Near(p, 1.5f);
        if (coveredNow) continue;
        ++checked;
        EXPECT_TRUE(mesh.SamplePosition(p, 0.5f).hit)
            << "an old wall still shapes the mesh at " << p.x << ", " << p.z;
    }
    EXPECT_GT(checked, 0) << "the levels should differ somewhere";
    s.Step();
    EXPECT_TRUE(mesh.IsBaked());
}

} // namespace
