#pragma once
// The scene's directional light (the first active, enabled one is used) and the ambient colour it
// carries. Light travels along the object's +z. Frame thread only.
#include "platform/scene/Component.h"

namespace engine {

class Light : public Component {
public:
    Light() { ListInScene<Light>(); }

    Color GetColor() const { return _color; }
    void SetColor(const Color& c) { _color = c; }
    float Intensity() const { return _intensity; }
    void SetIntensity(float v) { _intensity = std::max(0.0f, v); }
    bool Shadows() const { return _shadows; }
    void SetShadows(bool on) { _shadows = on; }
    float ShadowStrength() const { return _shadowStrength; } // 0..1, darkening in full shadow
    void SetShadowStrength(float s) { _shadowStrength = Clamp01(s); }
    Color Ambient() const { return _ambient; } // added to every lit surface
    void SetAmbient(const Color& c) { _ambient = c; }

    // Designer fields: "_color", "_intensity", "_shadows", "_shadowStrength", "_ambient".
    void VisitFields(FieldVisitor& v) override;

private:
    Color _color{1.0f, 0.97f, 0.92f, 1};
    float _intensity = 0.65f;
    bool _shadows = true;
    float _shadowStrength = 0.45f;
    Color _ambient{0.55f, 0.57f, 0.62f, 1};
};

} // namespace engine
