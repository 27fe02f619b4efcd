#pragma once
// The game's look: bright, flat colours that read well on a phone screen from above. Content files
// (assets/rigs, assets/effects, prefabs) carry the same values; game code that builds things at run
// time (blood, sight cones, debug views) takes them from here. Linear RGBA, constant.
#include <array>

#include "platform/core/Math.h"

namespace palette {

using engine::Color;

inline constexpr Color Sky{0.55f, 0.78f, 0.95f, 1};
inline constexpr Color Player{0.16f, 0.5f, 0.95f, 1};
inline constexpr Color PlayerDark{0.1f, 0.33f, 0.75f, 1};
inline constexpr Color Enemy{0.93f, 0.3f, 0.25f, 1};
inline constexpr Color EnemyDark{0.62f, 0.16f, 0.14f, 1};
inline constexpr Color Captive{0.98f, 0.6f, 0.78f, 1};
inline constexpr Color Skin{0.98f, 0.8f, 0.65f, 1};
inline constexpr Color Wall{0.42f, 0.45f, 0.55f, 1};
inline constexpr Color Finish{1.0f, 0.82f, 0.2f, 1};
inline constexpr Color Blood{0.62f, 0.02f, 0.05f, 0.95f};
inline constexpr Color SightCalm{1, 1, 1, 0.35f};
inline constexpr Color SightAlert{1, 0.15f, 0.1f, 0.45f};
// Ground colours a run may pick from.
inline constexpr std::array<Color, 4> Grounds{
    {{0.79f, 0.72f, 0.61f, 1}, {0.65f, 0.78f, 0.63f, 1}, {0.72f, 0.77f, 0.85f, 1}, {0.85f, 0.72f, 0.69f, 1}}};

} // namespace palette
