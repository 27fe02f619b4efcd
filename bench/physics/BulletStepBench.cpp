// The physics step of a firefight: 200 bullets (0.1-radius trigger spheres on bodies, 50 units/s)
// in flight among 20 enemy capsules and 40 walls on a ground box, on one core. Bullets that leave
// the arena are put back at its far side, so every step sweeps 200 fast triggers.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "platform/core/Log.h"
#include "platform/core/Random.h"
#include "platform/jobs/JobSystem.h"
#include "platform/physics/Collider.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/physics/Rigidbody.h"

using namespace engine;

namespace {

// Measures how long one 0.02 s physics step takes while many fast trigger spheres cross a walled
// arena. The Firefight constructor builds the whole scene from a fixed seed and runs a few steps,
// so the benchmark loop starts with a world already in motion. Each timed pass wraps stray bullets
// and then steps the world, so both costs are in the result. HitCounter components tally trigger
// enters, which are summed once after the loop. HalfWidth and HalfLength are half extents shared
// by the ground, the random placement and the wrap test, so they must change together.
constexpr float HalfWidth = 15, HalfLength = 30;

struct HitCounter : Component {
    int hits = 0;
    void OnTriggerEnter(Collider&) override { ++hits; }
};

struct Firefight {
    Scene scene;
    std::vector<Rigidbody*> bullets;
    std::vector<HitCounter*> counters;
    PhysicsWorld& World() { return scene.Service<PhysicsWorld>(); }

    Firefight() {
        Log::SetConsoleEnabled(false);
        scene.AddService<PhysicsWorld>();
        // The fixed seed gives the same layout on each run. Every later Range call draws from this
        // sequence, so adding or reordering a draw changes all that follow.
        Random::InitState(5);
        GameObject& ground = scene.CreateObject("ground");
        // A box 1 thick centred at -0.5 puts the ground's top face at y = 0.
        ground.transform().SetPosition({0, -0.5f, 0});
        ground.AddComponent<BoxCollider>().SetSize({2 * HalfWidth, 1, 2 * HalfLength});
        for (int i = 0; i < 40; ++i) {
            GameObject& wall = scene.CreateObject("wall");
            wall.transform().SetPosition(
                {Random::Range(-HalfWidth, HalfWidth), 1, Random::Range(-HalfLength, HalfLength)});
            wall.transform().SetEulerAngles({0, Random::Range(0.0f, 180.0f), 0});
            wall.AddComponent<BoxCollider>().SetSize(
                {Random::Range(1.0f, 5.0f), 2, Random::Range(0.1f, 1.0f)});
        }
        for (int i = 0; i < 20; ++i) {
            GameObject& enemy = scene.CreateObject("enemy");
            enemy.transform().SetPosition(
                {Random::Range(-HalfWidth, HalfWidth), 1, Random::Range(-HalfLength, HalfLength)});
            enemy.SetLayer(7);
            enemy.AddComponent<CapsuleCollider>().SetRadius(0.4f);
            enemy.AddComponent<Rigidbody>().SetConstraints(RigidbodyConstraints::FreezeRotation);
        }
        // Bullets are on layer 8, so this leaves bullet against bullet out of the step; enemies on
        // layer 7 and the walls still meet them.
        Physics::IgnoreLayerCollision(8, 8);
        for (int i = 0; i < 200; ++i) {
            GameObject& bullet = scene.CreateObject("bullet");
            bullet.SetLayer(8);
            bullet.transform().SetPosition(
                {Random::Range(-HalfWidth, HalfWidth), 1.1f, Random::Range(-HalfLength, HalfLength)});
            auto& sphere = bullet.AddComponent<SphereCollider>();
            sphere.SetRadius(0.1f);
            sphere.SetIsTrigger(true);
            auto& body = bullet.AddComponent<Rigidbody>();
            body.SetUseGravity(false);
            body.SetMass(0.01f);
            const float yaw = Random::Range(0.0f, 2 * Pi);
            // The yaw gives a horizontal unit vector. At 50 units/s a 0.02 s step moves a bullet 1
            // unit, five times its diameter and more than the thinnest wall (0.1).
            body.SetVelocity(Vector3(std::sin(yaw), 0, std::cos(yaw)) * 50.0f);
            bullets.push_back(&body);
            counters.push_back(&bullet.AddComponent<HitCounter>());
        }
        for (int i = 0; i < 5; ++i)
            World().Step(0.02f);
    }

    // Bullets past the arena's edge re-enter at the opposite edge, still flying.
    void WrapBullets() {
        for (Rigidbody* b : bullets) {
            Vector3 p = b->Position();
            if (std::fabs(p.x) <= HalfWidth && std::fabs(p.z) <= HalfLength) continue;
            // The sign flips and the magnitude is clamped: x = 15.4 becomes -15. That lies exactly
            // on the edge, which the <= test above accepts, so the bullet isn't sent back on the
            // next pass.
            if (std::fabs(p.x) > HalfWidth) p.x = -std::copysign(HalfWidth, p.x);
            if (std::fabs(p.z) > HalfLength) p.z = -std::copysign(HalfLength, p.z);
            b->SetPosition(p);
        }
    }
};

void BM_FirefightPhysicsStep(benchmark::State& state) {
    JobThreadLimit oneCore(1);
    Firefight fight;
    for (auto _ : state) {
        fight.WrapBullets();
        fight.World().Step(0.02f);
    }
    int hits = 0;
    for (const HitCounter* c : fight.counters)
        hits += c->hits;
    state.counters["trigger_enters_per_step"] =
        static_cast<double>(hits) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_FirefightPhysicsStep)->Unit(benchmark::kMicrosecond);

} // namespace
