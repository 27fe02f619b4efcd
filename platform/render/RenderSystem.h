#pragma once
// The scene's renderer: each frame at FramePhase::Render it gathers what the main camera sees
// (renderers, decals, the light, debug lines), sorts the transparent part and hands it to the backend.
// An optional scene service: Install() adds it (or replaces its backend) for a run that shows or
// gathers frames; a scene without one draws nothing. Frame thread only.
#include <memory>

#include "platform/render/RenderBackend.h"
#include "platform/scene/Scene.h"

namespace engine {

class Camera;

class RenderSystem final : public SceneService {
public:
    explicit RenderSystem(Scene& scene);
    ~RenderSystem() override;

    // Puts `backend` in charge of drawing the scene (replacing the previous one), adding the system
    // when the scene has none, and returns the system, gathering.
    static RenderSystem& Install(Scene& scene, std::unique_ptr<RenderBackend> backend);
    // Install(scene, CreateNullBackend()): for headless runs.
    static RenderSystem& InstallNull(Scene& scene);

    RenderBackend* Backend() const { return _backend.get(); }
    // Builds this frame's data for `camera` (what Render() sends to the backend); public for tests.
    FrameData BuildFrame(Camera* camera);
    // Gathers and draws a frame now (the Render hook calls this). With gathering off, only counts
    // the frame and drops its debug lines.
    void Render();
    // On (the default) every frame is gathered, also for the null backend. Off for headless runs
    // that nothing looks at (bots, replays): the frame then costs nothing, and what the game does is
    // the same, since gathering only reads the scene. (Renderers still count as visible by their
    // cameras: what the game does for a visible renderer, such as a cone's sight rays, stays.)
    void SetGathering(bool on) { _gathering = on; }
    bool Gathering() const { return _gathering; }

    const RenderStats& LastStats() const { return _stats; }
    std::int64_t FramesRendered() const { return _frames; }

private:
    Scene& _scene;
    std::unique_ptr<RenderBackend> _backend;
    Scene::HookId _hook = 0;
    RenderStats _stats;
    std::int64_t _frames = 0;
    bool _gathering = true;
};

} // namespace engine
