// Scene-model costs the game pays every frame or every spawn:
// - instantiate + destroy of a 20-object prefab (goal <= 20 us per pair),
// - the frame update of 10,000 components (goal <= 20 ns per component),
// - raising an event with 8 subscribers (goal <= 50 ns),
// - destroying N root objects in one frame (linear in N: about the same time per object at 10k and 200k).
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/assets/Instantiate.h"
#include "platform/core/Event.h"
#include "platform/scene/ComponentRegistry.h"

using namespace engine;

namespace {

class Spinner : public Component {
public:
    float _speed = 1;
    int _hits = 0;
    Handle<Transform> _target;
    void VisitFields(FieldVisitor& v) override {
        v.Field("_speed", _speed);
        v.Field("_hits", _hits);
        v.Field("_target", _target);
    }
    void Update() override { _angle += _speed; }
    float _angle = 0;
};

// A root with four limbs of four objects each, plus three loose children: 20 objects.
std::string TwentyObjectPrefab() {
    std::string limbs;
    for (int l = 0; l < 4; ++l) {
        std::string chain = R"({"name": "L3", "components": [{"type": "Spinner", "_speed": 3}]})";
        for (int d = 2; d >= 0; --d)
            chain = R"({"name": "L)" + std::to_string(d) +
                    R"(", "position": [0, 1, 0], "components": [{"type": "Spinner"}], "children": [)" +
                    chain + "]}";
        limbs += (l ? "," : "") + chain;
    }
    return R"({"name": "Root", "components": [{"type": "Spinner", "_speed": 2, "_target": "L0/L1"}], "children": [)" +
           limbs +
           R"(, {"name": "A"}, {"name": "B", "components": [{"type": "Spinner", "_hits": 4}]}, {"name": "C"}]})";
}

void BM_InstantiateAndDestroy20ObjectPrefab(benchmark::State& state) {
    ComponentRegistry::Register<Spinner>("Spinner");
    AssetDatabase db;
    auto prefab = db.PrefabFromText("bench.json", TwentyObjectPrefab());
    Scene scene;
    // Arg 0 = other components already in the scene (destruction sweeps the scene's lists), under
    // one parent (Arg 1 = 0) or each at the root (Arg 1 = 1).
    Transform* holder = state.range(1) ? nullptr : &scene.CreateObject("Holder").transform();
    for (int i = 0; i < state.range(0); ++i)
        scene.CreateObject("Other", holder).AddComponent<Spinner>();
    scene.RunStarts();
    {
        GameObject& probe = Instantiate(scene, *prefab);
        int count = 0;
        probe.WalkDepthFirst(true, [&](const GameObject&) { return ++count > 0; });
        if (count != 20) state.SkipWithError("the prefab does not have 20 objects");
        scene.Destroy(&probe);
        scene.RunEndOfFrame();
    }
    for (auto _ : state) {
        GameObject& go = Instantiate(scene, *prefab);
        benchmark::DoNotOptimize(&go);
        scene.Destroy(&go);
        scene.RunEndOfFrame();
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_InstantiateAndDestroy20ObjectPrefab)
    ->Args({0, 0})
    ->Args({10000, 0})
    ->Args({10000, 1})
    ->Unit(benchmark::kMicrosecond);

void BM_FrameUpdate10000Components(benchmark::State& state) {
    Scene scene;
    for (int i = 0; i < 10000; ++i)
        scene.CreateObject("S").AddComponent<Spinner>();
    scene.RunStarts();
    for (auto _ : state)
        scene.RunUpdate();
    state.SetItemsProcessed(state.iterations() * 10000); // items/s = components updated per second
    state.counters["ns_per_component"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * 10000,
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_FrameUpdate10000Components)->Unit(benchmark::kMicrosecond);

// Destroys N empty root objects at one end of frame (a level's teardown, the scene's own teardown).
void BM_DestroyRootObjects(benchmark::State& state) {
    const auto n = static_cast<std::size_t>(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        auto scene = std::make_unique<Scene>();
        std::vector<GameObject*> objects;
        for (std::size_t i = 0; i < n; ++i)
            objects.push_back(&scene->CreateObject("R"));
        state.ResumeTiming();
        for (GameObject* go : objects)
            scene->Destroy(go);
        scene->RunEndOfFrame();
        state.PauseTiming(); // the empty scene's teardown is not what is measured
        scene.reset();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_DestroyRootObjects)->Arg(10000)->Arg(100000)->Arg(200000)->Unit(benchmark::kMillisecond);

struct Listener {
    long long sum = 0;
    void On(int v) { sum += v; }
};

void BM_RaiseEventWith8Subscribers(benchmark::State& state) {
    Event<int> event;
    Listener listeners[8];
    for (auto& l : listeners)
        event.Subscribe(&l, &Listener::On);
    int v = 0;
    for (auto _ : state) {
        event.Raise(++v);
        benchmark::ClobberMemory();
    }
    benchmark::DoNotOptimize(listeners[7].sum);
}
BENCHMARK(BM_RaiseEventWith8Subscribers);

} // namespace
