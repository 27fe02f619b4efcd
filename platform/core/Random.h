#pragma once
// The engine-wide seedable pseudo-random generator (frame thread only). Deterministic for a seed on
// every platform (own distributions, no std:: distributions).
#include <cstdint>

#include "platform/core/Math.h"

namespace engine {

class Random {
public:
    static void InitState(std::uint32_t seed);
    static std::uint64_t GetState();
    static void SetState(std::uint64_t state);
    // Integer in [min, max) (max excluded); min when max <= min.
    static int Range(int min, int max);
    // Float in [min, max] (both ends included).
    static float Range(float min, float max);
    static float Value(); // [0, 1]
    static Vector3 InsideUnitSphere();
    static Vector3 OnUnitSphere();
    static Vector2 InsideUnitCircle();
    static std::uint32_t NextUInt();

private:
    static inline std::uint64_t _state = 0x853c49e6748fea9bULL;
};

// 2D Perlin noise, values in 0..1 (0.5 at integer lattice points). Pure, thread-safe.
float PerlinNoise(float x, float y);

} // namespace engine
