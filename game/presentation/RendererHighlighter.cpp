/*
 * Pulses the emission colour of a set of renderers once per Highlight call. Start settles which
 * renderers take part, Highlight starts one tween on each, and the tween callbacks undo the
 * material change and clear the shared _isAnimating flag. Renderers are held by handle, so one
 * destroyed in the meantime is skipped.
 */
#include "game/presentation/RendererHighlighter.h"

#include "library/utilities/ListUtility.h"
#include "platform/render/Renderer.h"
#include "platform/scene/GameObject.h"
#include "platform/tween/TargetTweens.h"

namespace {
constexpr const char* EmissionKeyword = "_EMISSION";
constexpr const char* EmissionColor = "_EmissionColor";
} // namespace

void RendererHighlighter::Start() {
    // A list filled through VisitFields wins; the search runs only when it is empty.
    if (!_renderers.empty()) return;
    for (engine::MeshRenderer* renderer : gameObject().GetComponentsInChildren<engine::MeshRenderer>(true))
        _renderers.emplace_back(renderer);
}

void RendererHighlighter::Highlight() {
    if (_isAnimating) return;
    _isAnimating = true;
    ListUtility::Iterate(_renderers, [this](engine::Handle<engine::Renderer>& handle) {
        if (engine::Renderer* renderer = handle.Get()) FlashRenderer(*renderer);
    });
}

void RendererHighlighter::FlashRenderer(engine::Renderer& renderer) {
    renderer.GetMaterial().EnableKeyword(EmissionKeyword);
    const engine::Handle<engine::Renderer> handle(renderer);
    const engine::Handle<RendererHighlighter> self(this);
    engine::TweenColor(renderer, EmissionColor, _changeToColor, HalfFlashSeconds)
        .SetLoops(2, engine::LoopType::Yoyo)
        .OnComplete([handle] {
            if (engine::Renderer* r = handle.Get()) r->GetMaterial().DisableKeyword(EmissionKeyword);
        })
        // However the tween ends (completed, or its renderer gone), the next hit may flash again.
        .OnKill([self] {
            if (RendererHighlighter* h = self.Get()) h->_isAnimating = false;
        });
}

// Stops flashes still running on renderers that outlive this component.
void RendererHighlighter::OnDestroy() {
    for (const auto& handle : _renderers)
        if (engine::Renderer* renderer = handle.Get())
            engine::TweensOf(renderer->transform()).KillTweensOf(*renderer);
}

void RendererHighlighter::VisitFields(engine::FieldVisitor& v) {
    v.Field("_changeToColor", _changeToColor);
    v.Field("_renderers", _renderers);
}
