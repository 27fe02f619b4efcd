// The pose driver's frame for a level's worth of characters: the player (carrying, both hands on IK),
// the captive (cheering) and 38 enemies (walking; every other one aiming, every fourth one firing now
// and then), each a primitive rig driven by the game's own clips. One iteration is one frame of all
// 40 drivers on the frame thread. Goal: <= 0.3 ms per frame on one core; no allocation per frame.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "CountingAllocator.h"
#include "platform/animation/AnimatorSystem.h"
#include "platform/animation/PoseDriver.h"
#include "platform/assets/AssetDatabase.h"
#include "platform/core/Log.h"
#include "platform/render/Rig.h"
#include "platform/scene/Scene.h"

using namespace engine;

namespace {

// The player and the captive are added separately, which brings the total to 40.
constexpr int Enemies = 38;
constexpr float FrameTime = 1.0f / 60;

// Borrowed pointers to components that live in the scene, valid only as long as it does.
struct Character {
    Animator* animator;
    PoseDriver* driver;
};

// Builds the rig on a "Model" child, so the root carries only the position, then adds the animator
// and the driver to that same child. The order of the layer names matters, because the benchmark
// later sets weights by layer number.
Character Make(Scene& scene, const char* name, Vector3 position, const char* clips,
               const std::vector<std::pair<const char*, AnimatorParameterType>>& parameters,
               const std::vector<const char*>& layers) {
    GameObject& root = scene.CreateObject(name);
    root.transform().SetPosition(position);
    GameObject& model = scene.CreateObject("Model", &root.transform());
    BuildPrimitiveRig(model);
    Animator& animator = model.AddComponent<Animator>();
    for (const auto& [parameter, type] : parameters)
        animator.AddParameter(parameter, type);
    for (const char* layer : layers)
        animator.AddLayer(layer);
    PoseDriver& driver = model.AddComponent<PoseDriver>();
    // The clip path is relative to the asset root, so SetRoot has to run before the first call.
    driver.SetClips(AssetDatabase::Main().Load<PoseSet>(clips));
    return {&animator, &driver};
}

using P = AnimatorParameterType;

void BM_FortyCharacters(benchmark::State& state) {
    Log::SetConsoleEnabled(false);
    AssetDatabase::Main().SetRoot(SR_SOURCE_ASSETS);
    Scene scene;
    scene.AddService<AnimatorSystem>();
    std::vector<Character> all;
    all.push_back(Make(scene, "Player", {0, 0, 0}, "animations/player.json",
                       {{"WalkingSpeed", P::Float},
                        {"Hold", P::Trigger},
                        {"Push", P::Trigger},
                        {"Dancing", P::Trigger},
                        {"Dying", P::Trigger}},
                       {"Base", "CatchingAndThrowing", "DancingAndDying"}));
    all.push_back(
        Make(scene, "Girl", {0, 0, 60}, "animations/captive.json", {{"Happy", P::Trigger}}, {"Base"}));
    // Six columns 3 units apart, each enemy 1.5 further along z than the last: enemy 7 stands at x
    // = 1 * 3 - 8 = -5, z = 10.5.
    for (int i = 0; i < Enemies; ++i)
        all.push_back(Make(scene, "Enemy",
                           {static_cast<float>(i % 6) * 3 - 8, 0, static_cast<float>(i) * 1.5f},
                           "animations/enemy.json",
                           {{"WalkingSpeed", P::Float}, {"IsCaught", P::Bool}, {"Shoot", P::Trigger}},
                           {"Base", "Shooting"}));
    scene.RunStarts();

    // Indices follow the push order above: 0 is the player, 1 the captive, and enemy i is at 2 +
    // i.
    Animator& player = *all[0].animator;
    player.SetFloat("WalkingSpeed", 3);
    player.SetTrigger("Hold");
    player.SetLayerWeight(1, 1);
    // The two hand targets mirror each other across the body, 0.25 to either side at the same
    // height and reach.
    for (AvatarIKGoal goal : {AvatarIKGoal::LeftHand, AvatarIKGoal::RightHand}) {
        player.SetIKPosition(goal, {goal == AvatarIKGoal::LeftHand ? -0.25f : 0.25f, 1.45f, 0.85f});
        player.SetIKPositionWeight(goal, 0.8f);
    }
    all[1].animator->SetTrigger("Happy");
    for (int i = 0; i < Enemies; ++i) {
        Animator& enemy = *all[2 + i].animator;
        enemy.SetFloat("WalkingSpeed", 1.5f);
        // Even-numbered enemies get full weight on the second layer, 19 of the 38.
        enemy.SetLayerWeight(1, i % 2 == 0 ? 1.0f : 0.0f);
    }
    int frame = 0;
    long long allocations = 0;
    for (auto _ : state) {
        ++frame;
        // Ten enemies fire, each once in 36 frames and at staggered times: enemy 4 on frames 4,
        // 40, 76. Enemies 0 and 36 share a slot, since 36 % 36 is 0. Setting the trigger is timed
        // but stays outside the allocation count.
        for (int i = 0; i < Enemies; i += 4)
            if (frame % 36 == i % 36) all[2 + i].animator->SetTrigger("Shoot");
        // Steps the drivers directly, without a scene update, so the count covers posing alone.
        allocations += bench::AllocationsDuring([&] {
            for (const Character& c : all)
                c.driver->Step(FrameTime);
        });
    }
    state.counters["characters"] = static_cast<double>(all.size());
    // Divided by the loop's own frame count, so this is a plain average per frame and not a rate
    // over time.
    state.counters["allocs/frame"] = benchmark::Counter(static_cast<double>(allocations) / frame);
}
BENCHMARK(BM_FortyCharacters)->Unit(benchmark::kMicrosecond);

} // namespace
