#pragma once
// RendererHighlighter: flashes a body for a fifth of a second by pulsing the emission colour of its
// renderers' own materials (there and back, 0.1 s each way). A flash in progress ignores further
// calls. With no renderers listed (rigs build their meshes at run time), it takes the mesh renderers
// of its object and descendants on its first frame. Frame thread only (scaled-time tweens).
#include <vector>

#include "platform/core/Math.h"
#include "platform/scene/Component.h"

namespace engine {
class Renderer;
}

class RendererHighlighter : public engine::Component {
public:
    static constexpr float HalfFlashSeconds = 0.1f;

    void Highlight();
    bool IsAnimating() const { return _isAnimating; }

    void Start() override;
    void OnDestroy() override;
    void VisitFields(engine::FieldVisitor& v) override;

private:
    void FlashRenderer(engine::Renderer& renderer);

    engine::Color _changeToColor{0.5f, 0.5f, 0.5f, 0.5f};
    std::vector<engine::Handle<engine::Renderer>> _renderers;
    bool _isAnimating = false;
};
