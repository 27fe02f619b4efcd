#pragma once
// Material: how a renderer's surface looks. Shared between renderers through std::shared_ptr (designer
// material assets are shared); Renderer::GetMaterial() gives a renderer its own copy on first use so
// per-object changes (flashes, cone colours) do not leak to other objects. Frame thread only.
//
// Property names follow the usual shader conventions: "_Color" is the main colour (alpha included),
// "_EmissionColor" is added on top of the lit colour while the keyword "_EMISSION" is enabled;
// any other named float or colour is kept for the shader that reads it (the radial arc shader reads
// "_Arc2", the missing angle in degrees).
#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/Math.h"
#include "platform/scene/Fields.h"

namespace engine {

// An RGBA8 image, rows bottom to top. Shared, read-only once made.
class Texture {
public:
    Texture(int width, int height, std::vector<std::uint8_t> rgba);
    int Width() const { return _width; }
    int Height() const { return _height; }
    const std::vector<std::uint8_t>& Pixels() const { return _rgba; }
    std::uint64_t UniqueId() const { return _uid; }

    // Built-in images generated in code: "White", "Circle" (soft disc), "Ring", "Splat" (blood drop),
    // "RoundedRect", "Arrow" (pointing up the image). Null for an unknown name.
    static std::shared_ptr<Texture> Builtin(std::string_view name);

private:
    int _width, _height;
    std::vector<std::uint8_t> _rgba;
    std::uint64_t _uid;
};

// Which program draws the material.
enum class ShaderKind {
    Lit,       // flat-shaded, directional light + ambient, shadows, decals
    Unlit,     // colour (x texture) only
    Particle,  // unlit, vertex colours, no shadows
    RadialArc, // unlit ring whose missing angle is "_Arc2" degrees (from the top, clockwise)
};

template <> struct EnumNames<ShaderKind> {
    static constexpr std::array<EnumEntry, 4> entries{
        {{0, "Lit"}, {1, "Unlit"}, {2, "Particle"}, {3, "RadialArc"}}};
};

class Material {
public:
    Material() = default;
    explicit Material(Color color, ShaderKind shader = ShaderKind::Lit) : _color(color), _shader(shader) {}

    // A new, unshared copy.
    std::shared_ptr<Material> Clone() const { return std::make_shared<Material>(*this); }

    // ---- main colour ("_Color") ----
    Color GetColor() const { return _color; }
    void SetColor(const Color& c) { _color = c; }

    // ---- named properties ----
    void SetColor(std::string_view name, const Color& c);
    // The named colour, or black when never set ("_Color" is the main colour).
    Color GetColor(std::string_view name) const;
    void SetFloat(std::string_view name, float value);
    float GetFloat(std::string_view name) const; // 0 when never set
    bool HasProperty(std::string_view name) const;

    // ---- keywords ----
    void EnableKeyword(std::string_view keyword) { _keywords.emplace(keyword); }
    void DisableKeyword(std::string_view keyword) { _keywords.erase(std::string(keyword)); }
    bool IsKeywordEnabled(std::string_view keyword) const { return _keywords.contains(std::string(keyword)); }
    // The colour added to the lit result: "_EmissionColor" while "_EMISSION" is on, else black.
    Color EffectiveEmission() const;

    // ---- how it is drawn ----
    ShaderKind Shader() const { return _shader; }
    void SetShader(ShaderKind kind) { _shader = kind; }
    // Transparent materials are drawn after the opaque ones, back to front, blended by alpha. A main
    // colour alpha below 1 also makes a material transparent.
    bool IsTransparent() const { return _transparent || _color.a < 0.999f; }
    void SetTransparent(bool transparent) { _transparent = transparent; }
    bool IsAdditive() const { return _additive; }
    void SetAdditive(bool additive) { _additive = additive; }
    const std::shared_ptr<Texture>& GetTexture() const { return _texture; }
    void SetTexture(std::shared_ptr<Texture> texture) { _texture = std::move(texture); }

    // Designer fields: "_Color", "_EmissionColor", "_keywords", "_shader", "_transparent",
    // "_additive", "_texture" (a built-in texture name), "_floats" ([{"name", "value"}]).
    void VisitFields(FieldVisitor& v);

private:
    struct NamedFloat {
        std::string name;
        float value = 0;
        void VisitFields(FieldVisitor& v) {
            v.Field("name", name);
            v.Field("value", value);
        }
    };
    Color _color{1, 1, 1, 1};
    std::map<std::string, Color, std::less<>> _colors;
    std::map<std::string, float, std::less<>> _floats;
    std::set<std::string> _keywords;
    ShaderKind _shader = ShaderKind::Lit;
    bool _transparent = false;
    bool _additive = false;
    std::shared_ptr<Texture> _texture;
    std::string _textureName;
};

} // namespace engine
