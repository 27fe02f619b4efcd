/*
 * Generates small white images whose alpha carries a shape, and stores the colours, numbers and
 * keywords that describe a surface. The shape formulas work in -1..1 coordinates and share one
 * soft-edge ramp; finished images are cached by name, so callers asking for the same name get the
 * same object. A material keeps its main colour apart from the other named values, and its field
 * visit covers both before turning a texture name into a cached image.
 */
#include "platform/render/Material.h"

#include <atomic>
#include <functional>

#include "platform/core/Log.h"

namespace engine {

namespace {
std::atomic<std::uint64_t> g_nextTextureId{1};

// Fills a size x size image from a coverage function of (x, y) in -1..1.
std::shared_ptr<Texture> Generate(int size, const std::function<float(float, float)>& alpha) {
    std::vector<std::uint8_t> px(static_cast<std::size_t>(size * size * 4));
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            // The half step samples pixel centres, which keeps the pattern symmetric: with size 4,
            // x = 0 gives -0.75 and x = 3 gives 0.75.
            const float u = (static_cast<float>(x) + 0.5f) / static_cast<float>(size) * 2 - 1;
            const float v = (static_cast<float>(y) + 0.5f) / static_cast<float>(size) * 2 - 1;
            const std::size_t i = static_cast<std::size_t>((y * size + x) * 4);
            px[i] = px[i + 1] = px[i + 2] = 255;
            px[i + 3] = static_cast<std::uint8_t>(std::clamp(alpha(u, v), 0.0f, 1.0f) * 255.0f + 0.5f);
        }
    return std::make_shared<Texture>(size, size, std::move(px));
}

// Turns a distance inside a shape into coverage: 0 at or beyond the border, 1 once softness deep.
// With softness 0.08, a distance of 0.04 gives 0.5.
float Edge(float distanceInside, float softness) {
    return std::clamp(distanceInside / softness, 0.0f, 1.0f);
}
} // namespace

Texture::Texture(int width, int height, std::vector<std::uint8_t> rgba)
    : _width(width), _height(height), _rgba(std::move(rgba)), _uid(g_nextTextureId++) {
    // Makes the byte count match the dimensions: a short buffer is padded with 255, opaque white,
    // and a long one is cut.
    _rgba.resize(static_cast<std::size_t>(std::max(0, width * height * 4)), 255);
}

std::shared_ptr<Texture> Texture::Builtin(std::string_view name) {
    static std::map<std::string, std::shared_ptr<Texture>, std::less<>> cache;
    if (auto it = cache.find(name); it != cache.end()) return it->second;
    std::shared_ptr<Texture> t;
    if (name == "White") {
        t = Generate(4, [](float, float) { return 1.0f; });
    } else if (name == "Circle") {
        t = Generate(64, [](float u, float v) { return Edge(1 - std::sqrt(u * u + v * v), 0.08f); });
    } else if (name == "Ring") {
        t = Generate(64, [](float u, float v) {
            const float r = std::sqrt(u * u + v * v);
            return std::min(Edge(1 - r, 0.06f), Edge(r - 0.7f, 0.06f));
        });
    } else if (name == "Splat") {
        // A blob with a few lobes: reads as a drop of blood from above.
        t = Generate(64, [](float u, float v) {
            const float a = std::atan2(v, u);
            // The two sines shift the rim by at most 0.20 in total, so it stays between 0.52 and
            // 0.92, clear of the image border.
            const float rim = 0.72f + 0.12f * std::sin(3 * a + 0.5f) + 0.08f * std::sin(7 * a + 1.3f);
            return Edge(rim - std::sqrt(u * u + v * v), 0.06f);
        });
    } else if (name == "RoundedRect") {
        t = Generate(64, [](float u, float v) {
            const float qx = std::max(std::fabs(u) - 0.6f, 0.0f), qy = std::max(std::fabs(v) - 0.6f, 0.0f);
            return Edge(0.4f - std::sqrt(qx * qx + qy * qy), 0.06f);
        });
    } else if (name == "Arrow") {
        // Points along +v (the sprite's up): a triangular head on a shaft.
        t = Generate(64, [](float u, float v) {
            const float head =
                std::min(Edge(v - 0.1f, 0.04f), Edge(0.7f * (0.95f - v) / 0.85f - std::fabs(u), 0.04f));
            const float shaft =
                std::min(Edge(0.22f - std::fabs(u), 0.04f), Edge(0.9f - std::fabs(v + 0.35f), 0.04f));
            // The shaft is cut at v = 0.15 while the head starts at 0.1; this overlap keeps the
            // soft edges from leaving a gap at the join.
            return std::max(head, std::min(shaft, Edge(0.15f - v, 0.04f)));
        });
    }
    if (t) cache.emplace(std::string(name), t);
    return t;
}

void Material::SetColor(std::string_view name, const Color& c) {
    if (name == "_Color")
        _color = c;
    else if (auto it = _colors.find(name); it != _colors.end())
        it->second = c;
    else
        _colors.emplace(std::string(name), c);
}

Color Material::GetColor(std::string_view name) const {
    if (name == "_Color") return _color;
    auto it = _colors.find(name);
    return it != _colors.end() ? it->second : Color::Black();
}

void Material::SetFloat(std::string_view name, float value) {
    if (auto it = _floats.find(name); it != _floats.end())
        it->second = value;
    else
        _floats.emplace(std::string(name), value);
}

float Material::GetFloat(std::string_view name) const {
    auto it = _floats.find(name);
    return it != _floats.end() ? it->second : 0.0f;
}

bool Material::HasProperty(std::string_view name) const {
    return name == "_Color" || _colors.contains(name) || _floats.contains(name);
}

Color Material::EffectiveEmission() const {
    return IsKeywordEnabled("_EMISSION") ? GetColor("_EmissionColor") : Color(0, 0, 0, 0);
}

void Material::VisitFields(FieldVisitor& v) {
    v.Field("_Color", _color);
    Color emission = GetColor("_EmissionColor");
    v.Field("_EmissionColor", emission);
    // An unset colour reads as black, so storing it only when it differs or already exists keeps a
    // plain visit from creating the property.
    if (emission != Color::Black() || HasProperty("_EmissionColor")) SetColor("_EmissionColor", emission);
    std::vector<std::string> keywords(_keywords.begin(), _keywords.end());
    v.Field("_keywords", keywords);
    _keywords = {keywords.begin(), keywords.end()};
    v.Field("_shader", _shader);
    v.Field("_transparent", _transparent);
    v.Field("_additive", _additive);
    const std::string before = _textureName;
    v.Field("_texture", _textureName);
    // Resolves the name when it changed, or when it is set but no texture is held. A texture
    // assigned through SetTexture therefore survives a visit that leaves the name alone, while
    // clearing the name drops it.
    if (_textureName != before || (!_texture && !_textureName.empty())) {
        _texture = _textureName.empty() ? nullptr : Texture::Builtin(_textureName);
        if (!_texture && !_textureName.empty())
            Log::Error("Unknown built-in texture '" + _textureName +
                       "' in a material (known: White, Circle, Ring, Splat, RoundedRect, Arrow)");
    }
    std::vector<NamedFloat> floats;
    for (const auto& [name, value] : _floats)
        floats.push_back({name, value});
    v.Field("_floats", floats);
    // Merges by name: floats absent from the visited list keep their old values.
    for (const auto& f : floats)
        SetFloat(f.name, f.value);
}

} // namespace engine
