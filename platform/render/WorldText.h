#pragma once
// Text placed in the world (win words, speech bubbles, attention marks). Drawn facing the screen at
// the projected position of its object, FontSize world units tall (so it shrinks with distance), over
// the 3D scene and under the screen UI; higher SortingOrder draws later. Frame thread only.
#include <string>

#include "platform/render/Renderer.h"

namespace engine {

enum class TextAlignment { Left, Center, Right };

template <> struct EnumNames<TextAlignment> {
    static constexpr std::array<EnumEntry, 3> entries{{{0, "Left"}, {1, "Center"}, {2, "Right"}}};
};

class WorldText : public Renderer {
public:
    WorldText() { ListInScene<WorldText>(); }

    const std::string& Text() const { return _text; }
    void SetText(std::string text) { _text = std::move(text); }
    Color GetColor() const { return _color; }
    void SetColor(const Color& c) { _color = c; }
    float FontSize() const { return _fontSize; } // world units per line
    void SetFontSize(float size) { _fontSize = std::max(0.0f, size); }
    TextAlignment Alignment() const { return _alignment; }
    void SetAlignment(TextAlignment a) { _alignment = a; }
    // Outline drawn around the glyphs for readability (alpha 0 = none).
    Color OutlineColor() const { return _outline; }

    Aabb WorldBounds() const override;

    // Designer fields: Renderer's, plus "_text", "_color", "_fontSize", "_alignment", "_outlineColor".
    void VisitFields(FieldVisitor& v) override;

private:
    std::string _text;
    Color _color{1, 1, 1, 1};
    float _fontSize = 1.0f;
    TextAlignment _alignment = TextAlignment::Center;
    Color _outline{0.1f, 0.1f, 0.15f, 0.85f};
};

} // namespace engine
