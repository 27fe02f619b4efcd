/*
 * Paints a blood splat into an RGBA texture: a disc with a wavy rim plus scattered droplets, with
 * the shape in alpha and a grey shade in the colour channels. The picture is drawn on the first
 * request and cached; visiting the fields drops the cache, so the next request draws with the new
 * values.
 */
#include "game/presentation/BloodImage.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace {

// A small deterministic generator: the same asset draws the same picture on every run.
class Lcg {
public:
    explicit Lcg(int seed) : _state(static_cast<std::uint32_t>(seed) * 2654435761u + 1013904223u) {}
    float Next() {
        _state = _state * 1664525u + 1013904223u;
        // Keeps the upper 24 bits, which a float holds exactly, and divides by 2^24, so the result
        // is at least 0 and always below 1.
        return static_cast<float>(_state >> 8) / 16777216.0f;
    }

private:
    std::uint32_t _state;
};

struct Droplet {
    float x, y, r;
};

// Linear ramp: 0 at or outside the edge, 1 once `inside` reaches `softness`, which must not be 0.
float Smooth(float inside, float softness) {
    return std::clamp(inside / softness, 0.0f, 1.0f);
}

} // namespace

const std::shared_ptr<engine::Texture>& BloodImage::Texture() const {
    if (!_texture) _texture = Draw();
    return _texture;
}

std::shared_ptr<engine::Texture> BloodImage::Draw() const {
    // The order of the draws is part of the picture: three phases, then angle, distance and size
    // per droplet. An extra Next() call changes everything after it.
    Lcg rng(_seed);
    const int waves = std::max(0, _lobes);
    std::vector<float> phases;
    for (int k = 0; k < 3; ++k)
        phases.push_back(rng.Next() * 6.2831853f);
    std::vector<Droplet> drops;
    for (int i = 0; i < _droplets; ++i) {
        const float angle = rng.Next() * 6.2831853f;
        // With radius 0.6 and droplet size 0.1 the distance runs from 0.68 to 0.9, so the largest
        // droplet just reaches the image edge at 1.
        const float distance = _radius + 0.08f + rng.Next() * std::max(0.0f, 0.92f - _radius - _dropletSize);
        drops.push_back({std::cos(angle) * distance, std::sin(angle) * distance,
                         _dropletSize * (0.5f + 0.5f * rng.Next())});
    }
    const int size = _size;
    // A pixel is 2 / size wide in these coordinates, so edges blur over 1.25 pixels at any size.
    const float soft = 2.5f / static_cast<float>(size);
    std::vector<std::uint8_t> px(static_cast<std::size_t>(size * size * 4));
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            // Pixel centres mapped to -1..1: at size 16 the first column lies at -0.9375 and the
            // last at 0.9375.
            const float u = (static_cast<float>(x) + 0.5f) / static_cast<float>(size) * 2 - 1;
            const float v = (static_cast<float>(y) + 0.5f) / static_cast<float>(size) * 2 - 1;
            const float r = std::sqrt(u * u + v * v);
            const float a = std::atan2(v, u);
            const float w = static_cast<float>(waves);
            // Whole-number multiples of the angle make the rim meet itself where atan2 jumps from
            // pi to -pi. The three factors add up to 1, so the rim stays within _radius * (1 ±
            // _wobble).
            const float rim = _radius * (1 + _wobble * (0.6f * std::sin(w * a + phases[0]) +
                                                        0.3f * std::sin((w + 2) * a + phases[1]) +
                                                        0.1f * std::sin((2 * w + 3) * a + phases[2])));
            float alpha = Smooth(rim - r, soft);
            // Taking the maximum merges overlapping shapes without alpha exceeding 1.
            for (const Droplet& d : drops)
                alpha = std::max(alpha, Smooth(d.r - std::hypot(u - d.x, v - d.y), soft));
            // Thicker blood in the middle reads darker; the rim stays bright so the tint shows.
            const float depth = std::clamp(1 - r / std::max(rim, 1e-3f), 0.0f, 1.0f);
            // Runs from 255 at the rim to 185 in the centre; droplets outside the rim have depth 0
            // and stay at 255.
            const auto shade = static_cast<std::uint8_t>(255.0f - 70.0f * depth * depth);
            const std::size_t i = static_cast<std::size_t>((y * size + x) * 4);
            px[i] = px[i + 1] = px[i + 2] = shade;
            px[i + 3] = static_cast<std::uint8_t>(alpha * 255.0f + 0.5f);
        }
    return std::make_shared<engine::Texture>(size, size, std::move(px));
}

void BloodImage::VisitFields(engine::FieldVisitor& v) {
    v.Field("_size", _size, engine::Between(16, 256));
    v.Field("_seed", _seed);
    v.Field("_lobes", _lobes, engine::Between(0, 16));
    v.Field("_wobble", _wobble, engine::Between(0, 0.4));
    v.Field("_radius", _radius, engine::Between(0.2, 0.9));
    v.Field("_droplets", _droplets, engine::Between(0, 16));
    v.Field("_dropletSize", _dropletSize, engine::Between(0, 0.3));
    _texture.reset();
}
