/*
 * Turns the scene into one FrameData per frame and passes it to the current backend. A hook on the
 * render phase calls Render, which picks the main camera and lets BuildFrame collect light,
 * renderers, decals and debug lines. The shadow area is worked out before the renderers, because
 * culling depends on it. Statistics are filled along the way, so they are available with the null
 * backend too.
 */
#include "platform/render/RenderSystem.h"

#include <algorithm>

#include "platform/core/Screen.h"
#include "platform/render/Camera.h"
#include "platform/render/DebugDraw.h"
#include "platform/render/DecalProjector.h"
#include "platform/render/Frustum.h"
#include "platform/render/Light.h"
#include "platform/render/Renderer.h"

namespace engine {

namespace {
class NullBackend final : public RenderBackend {
public:
    void Render(const FrameData&) override {}
    // Returns false and leaves the output arguments untouched.
    bool ReadPixels(int&, int&, std::vector<std::uint8_t>&) override { return false; }
    const char* Name() const override { return "null"; }
};

LightData GatherLight(const Scene& scene) {
    LightData data;
    // Only the first listed light counts. Without one, present stays false and the default ambient
    // colour remains.
    if (const Light* l = scene.Listed<Light>().First()) {
        data.present = true;
        data.direction = Normalized(l->transform().Forward());
        data.color = l->GetColor();
        data.intensity = l->Intensity();
        data.shadows = l->Shadows();
        data.shadowStrength = l->ShadowStrength();
        data.ambient = l->Ambient();
    }
    return data;
}

// Where the camera looks at the ground (y = 0), or a point ahead of it.
Vector3 ShadowFocus(const Camera& camera, float& radius) {
    const Vector3 eye = camera.transform().Position(), fwd = camera.transform().Forward();
    float distance = 20.0f;
    // Distance along the view ray to the ground: an eye 10 up with fwd.y = -0.5 gives 20.
    // Near-level views would hit the ground extremely far away or not at all, so they keep the
    // fixed 20, and the rest is capped at 80.
    if (fwd.y < -0.05f && eye.y > 0) distance = std::min(80.0f, eye.y / -fwd.y);
    // A distance of 20 gives radius 26; the cap of 80 would give 104 and is held to 70.
    radius = std::clamp(distance * 1.3f, 15.0f, 70.0f);
    return eye + fwd * distance;
}
} // namespace

std::unique_ptr<RenderBackend> CreateNullBackend() {
    return std::make_unique<NullBackend>();
}

RenderSystem::RenderSystem(Scene& scene) : _scene(scene), _backend(CreateNullBackend()) {
    // The hook captures this, so the system must stay at its address while the hook is registered.
    _hook = _scene.AddHook(
        FramePhase::Render, [this] { Render(); }, 0);
}

RenderSystem::~RenderSystem() = default;

RenderSystem& RenderSystem::Install(Scene& scene, std::unique_ptr<RenderBackend> backend) {
    RenderSystem* system = scene.FindService<RenderSystem>();
    if (!system) system = &scene.AddService<RenderSystem>();
    // A null argument falls back to the null backend, so Render can use _backend without a check.
    system->_backend = backend ? std::move(backend) : CreateNullBackend();
    // Turns gathering back on even if SetGathering(false) was called on an existing system.
    system->_gathering = true;
    return *system;
}

RenderSystem& RenderSystem::InstallNull(Scene& scene) {
    return Install(scene, CreateNullBackend());
}

FrameData RenderSystem::BuildFrame(Camera* camera) {
    FrameData frame;
    frame.width = Screen::Width();
    frame.height = Screen::Height();
    _stats = {};
    // Taken before the camera check, so a frame without a camera also uses up its lines instead of
    // leaving them for the next.
    for (const auto& s : DebugDraw::TakeLines())
        frame.lines.push_back({s.from, s.to, s.color});
    if (!camera) return frame;
    frame.hasCamera = true;
    frame.clearColor = camera->BackgroundColor();
    frame.view = camera->WorldToCameraMatrix();
    frame.projection = camera->ProjectionMatrix();
    frame.cameraPosition = camera->transform().Position();
    frame.cameraForward = camera->transform().Forward();
    frame.light = GatherLight(_scene);
    // Also writes shadowRadius through the reference; the cull test below needs both values.
    frame.shadowFocus = ShadowFocus(*camera, frame.shadowRadius);
    const Matrix4x4 viewProjection = frame.projection * frame.view;

    for (Renderer* r : _scene.Listed<Renderer>()) {
        const Aabb bounds = r->WorldBounds();
        const bool inView = AabbInFrustum(viewProjection, bounds);
        // Shadow casters just outside the view still throw shadows into it.
        if (!inView &&
            !(r->CastShadows() && Distance(bounds.center, frame.shadowFocus) < frame.shadowRadius)) {
            ++_stats.culled;
            continue;
        }
        DrawItem item;
        // The renderer also fills item.model. A null mesh means there is nothing to draw and is
        // not counted as culled.
        item.mesh = r->DrawMesh(*camera, item.model);
        if (!item.mesh) continue;
        item.material = r->DrawMaterial();
        item.tint = r->Tint();
        item.sortingOrder = r->SortingOrder();
        // Signed depth along the view direction, not straight-line distance; negative behind the
        // camera.
        item.viewDepth = Dot(bounds.center - frame.cameraPosition, frame.cameraForward);
        item.castShadows = r->CastShadows();
        item.receiveShadows = r->ReceiveShadows();
        item.receiveDecals = r->ReceivesDecals();
        item.layer = r->gameObject().Layer();
        if (auto* sprite = dynamic_cast<SpriteRenderer*>(r)) item.texture = sprite->DrawTexture();
        _stats.triangles += static_cast<int>(item.mesh->Triangles().size() / 3);
        // A tint alone can make an opaque material transparent; the margin below 1 absorbs
        // rounding in the alpha.
        const bool transparent = item.material->IsTransparent() || item.tint.a < 0.999f;
        if (transparent) {
            // Items outside the view got this far only as shadow casters, a role kept for opaque
            // ones.
            if (inView) frame.transparent.push_back(std::move(item));
        } else {
            frame.opaque.push_back(std::move(item));
        }
    }
    // Sorting order comes first, then far before near so that blending layers correctly: (order 0,
    // depth 5), (0, 9), (1, 20) are drawn as 9, 5, 20. The stable sort keeps ties in listing
    // order, so they do not swap between frames.
    std::stable_sort(frame.transparent.begin(), frame.transparent.end(),
                     [](const DrawItem& a, const DrawItem& b) {
                         if (a.sortingOrder != b.sortingOrder) return a.sortingOrder < b.sortingOrder;
                         return a.viewDepth > b.viewDepth;
                     });

    for (DecalProjector* d : _scene.Listed<DecalProjector>()) {
        // A box without size has no volume to project into.
        if (d->OrthographicSize() <= 0) continue;
        DecalItem item;
        if (!AabbInFrustum(viewProjection, d->WorldBounds())) continue;
        item.worldToBox = d->WorldToBoxMatrix();
        const auto material = d->DrawMaterial();
        item.color = material->GetColor();
        item.texture = material->GetTexture();
        item.ignoreLayers = d->IgnoreLayers();
        frame.decals.push_back(std::move(item));
    }
    _stats.opaqueDraws = static_cast<int>(frame.opaque.size());
    _stats.transparentDraws = static_cast<int>(frame.transparent.size());
    _stats.decals = static_cast<int>(frame.decals.size());
    _stats.lines = static_cast<int>(frame.lines.size());
    return frame;
}

void RenderSystem::Render() {
    if (!_gathering) {
        DebugDraw::TakeLines(); // lines live for one frame, drawn or not
        // Clears the counts so LastStats does not report an earlier gathered frame.
        _stats = {};
        ++_frames;
        return;
    }
    // BuildFrame accepts a null camera, so a scene without one still reaches the backend, with
    // hasCamera false.
    const FrameData frame = BuildFrame(Camera::Main(_scene));
    _backend->Render(frame);
    ++_frames;
}

} // namespace engine
