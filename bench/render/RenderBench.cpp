// Frame-thread cost of the renderer's gathering (what headless runs pay with the null backend) and of
// the UI's hit tests.
#include <benchmark/benchmark.h>

#include "platform/core/Log.h"
#include "platform/core/Time.h"
#include "platform/render/Camera.h"
#include "platform/render/DecalProjector.h"
#include "platform/render/Light.h"
#include "platform/render/ParticleSystem.h"
#include "platform/render/RenderSystem.h"
#include "platform/render/Renderer.h"
#include "platform/render/Rig.h"
#include "platform/scene/Scene.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/EventSystem.h"
#include "platform/ui/Widgets.h"

using namespace engine;

namespace {

// Times the work done on the frame thread without a real graphics backend: building frame data,
// updating particles and hit-testing the UI. Each benchmark fills its own local scene before the
// loop, so only the repeated call is measured. The frame benchmarks install the null render system
// once their objects exist, call BuildFrame with the camera made here, and read the draw
// statistics after the loop. The particle benchmark uses the same camera to build its meshes,
// while the UI one needs only a laid-out canvas.
Camera& AddCamera(Scene& scene) {
    GameObject& go = scene.CreateObject("Main Camera");
    go.SetTag("MainCamera");
    go.transform().SetPosition({0, 16, -11});
    go.transform().SetEulerAngles({52, 0, 0});
    return go.AddComponent<Camera>();
}

// A level-like scene: `walls` boxes along z and `characters` rigs (11 renderers each).
void BM_BuildFrame(benchmark::State& state) {
    Scene scene;
    Camera& cam = AddCamera(scene);
    scene.CreateObject("Sun").AddComponent<Light>().transform().SetEulerAngles({50, -30, 0});
    // All walls share this one material instance and differ only in position.
    auto material = std::make_shared<Material>(Color(0.5f, 0.5f, 0.6f));
    const int walls = static_cast<int>(state.range(0));
    for (int i = 0; i < walls; ++i) {
        GameObject& go = scene.CreateObject("Wall");
        // Ten walls to a row, 2 apart in x and 3 in z: i = 23 lands at x = -3, z = 6.
        go.transform().SetPosition(
            {static_cast<float>(i % 10) * 2 - 9, 0.5f, static_cast<float>(i / 10) * 3});
        go.AddComponent<MeshFilter>().SetMesh(Mesh::Primitive(PrimitiveType::Cube));
        go.AddComponent<MeshRenderer>().SetSharedMaterial(material);
    }
    for (int i = 0; i < 30; ++i) {
        GameObject& enemy = scene.CreateObject("Enemy");
        enemy.transform().SetPosition({static_cast<float>(i % 6) * 3 - 8, 0, static_cast<float>(i) * 4});
        BuildPrimitiveRig(enemy);
    }
    RenderSystem& rs = RenderSystem::InstallNull(scene);
    for (auto _ : state) {
        FrameData frame = rs.BuildFrame(&cam);
        benchmark::DoNotOptimize(frame.opaque.data());
    }
    // 30 rigs of 11 renderers add 330, so 200 walls report 530. The 11 is written by hand and has
    // to follow BuildPrimitiveRig.
    state.counters["renderers"] = static_cast<double>(walls + 30 * 11);
    // Taken from the last frame built, so it can be compared with the total above to see how many
    // renderers were drawn.
    state.counters["drawn"] = static_cast<double>(rs.LastStats().opaqueDraws);
}
BENCHMARK(BM_BuildFrame)->Arg(200)->Arg(1000)->Unit(benchmark::kMicrosecond);

// The frame gather with 300 live blood decals (half of them in view) on a 200-wall level: what the
// decals add to BM_BuildFrame/200.
void BM_BuildFrameWithDecals(benchmark::State& state) {
    Scene scene;
    Camera& cam = AddCamera(scene);
    scene.CreateObject("Sun").AddComponent<Light>().transform().SetEulerAngles({50, -30, 0});
    auto material = std::make_shared<Material>(Color(0.5f, 0.5f, 0.6f));
    // The same wall grid as in BM_BuildFrame, but without the rigs; the run with 0 decals is the
    // baseline for the one with 300.
    for (int i = 0; i < 200; ++i) {
        GameObject& go = scene.CreateObject("Wall");
        go.transform().SetPosition(
            {static_cast<float>(i % 10) * 2 - 9, 0.5f, static_cast<float>(i / 10) * 3});
        go.AddComponent<MeshFilter>().SetMesh(Mesh::Primitive(PrimitiveType::Cube));
        go.AddComponent<MeshRenderer>().SetSharedMaterial(material);
    }
    const int decals = static_cast<int>(state.range(0));
    for (int i = 0; i < decals; ++i) {
        auto& d = scene.CreateObject("Blood").AddComponent<DecalProjector>();
        // Twelve decals to a row: i = 25 lands at x = -5, z = 6, and 300 decals fill 25 rows that
        // reach z = 72.
        d.transform().SetPosition({static_cast<float>(i % 12) - 6, 1, static_cast<float>(i / 12) * 3});
        // The projector faces straight down. The up vector is z because the usual y axis would be
        // parallel to the view direction and leave the roll undefined.
        d.transform().SetRotation(LookRotation({0, -1, 0}, {0, 0, 1}));
        d.SetOrthographicSize(2);
        // A bit mask that makes the decals ignore layers 6, 7 and 11.
        d.SetIgnoreLayers((1u << 6) | (1u << 7) | (1u << 11));
    }
    RenderSystem& rs = RenderSystem::InstallNull(scene);
    for (auto _ : state) {
        FrameData frame = rs.BuildFrame(&cam);
        benchmark::DoNotOptimize(frame.decals.data());
    }
    state.counters["decals_drawn"] = static_cast<double>(rs.LastStats().decals);
}
BENCHMARK(BM_BuildFrameWithDecals)->Arg(0)->Arg(300)->Unit(benchmark::kMicrosecond);

// Ten explosions in flight: simulation plus the camera-facing quads.
void BM_Particles(benchmark::State& state) {
    Time::Reset();
    Scene scene;
    Camera& cam = AddCamera(scene);
    std::vector<ParticleSystem*> systems;
    for (int i = 0; i < 10; ++i) {
        auto& ps = scene.CreateObject("Fx").AddComponent<ParticleSystem>();
        ps.Settings().additive = true;
        ps.Settings().size = {0.4f, 0.9f};
        // At 1/60 s per update, a million seconds is about 60 million updates, so the particle
        // count stays constant while timing.
        ps.Settings().lifetime = {1e6f, 1e6f}; // keep them alive for the measurement
        ps.Emit(40);
        systems.push_back(&ps);
    }
    // The frame time is set once, and every Update in the loop then runs under this same frame.
    Time::BeginFrame(1.0f / 60);
    for (auto _ : state) {
        for (ParticleSystem* ps : systems) {
            ps->Update();
            Matrix4x4 model;
            benchmark::DoNotOptimize(ps->DrawMesh(cam, model));
        }
    }
    // Ten systems with 40 particles each; this must change with the loop count or the Emit
    // argument.
    state.counters["particles"] = 400;
}
BENCHMARK(BM_Particles)->Unit(benchmark::kMicrosecond);

// A screen of 100 buttons in nested panels; one hit test per pointer press.
void BM_UiHitTest(benchmark::State& state) {
    Scene scene;
    GameObject& root = scene.CreateObject("Canvas");
    root.AddComponent<Canvas>();
    for (int p = 0; p < 10; ++p) {
        GameObject& panel = scene.CreateObject("Panel", &root.transform());
        auto& pr = panel.AddComponent<RectTransform>();
        // Anchors at opposite corners with a zero size delta stretch each panel over the whole
        // canvas, so all ten overlap at every tested point.
        pr.SetAnchors({0, 0}, {1, 1});
        pr.SetSizeDelta({0, 0});
        panel.AddComponent<Image>().SetAlpha(0.1f);
        for (int b = 0; b < 10; ++b) {
            GameObject& go = scene.CreateObject("Button", &panel.transform());
            auto& r = go.AddComponent<RectTransform>();
            r.SetAnchors({0, 0}, {0, 0});
            r.SetSizeDelta({40, 40});
            // Buttons are 50 apart in x and rows 90 apart in y: b = 3, p = 5 gives (180, 480).
            r.SetAnchoredPosition({30.0f + static_cast<float>(b) * 50, 30.0f + static_cast<float>(p) * 90});
            go.AddComponent<Image>();
            go.AddComponent<Button>();
        }
    }
    // Layout runs once before the loop, so its cost stays out of the hit-test time.
    Canvas::LayoutAll(scene);
    float x = 0;
    for (auto _ : state) {
        // The pointer moves right by 7 up to 504 and then restarts at 0. Its y of 480 matches row
        // p = 5, so the sweep meets both buttons and the gaps between them.
        x = x > 500 ? 0 : x + 7;
        benchmark::DoNotOptimize(UiHitTest(scene, {x, 480}));
    }
}
BENCHMARK(BM_UiHitTest)->Unit(benchmark::kMicrosecond);

} // namespace
