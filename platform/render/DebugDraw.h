#pragma once
// Debug lines for designers (colliders, navigation mesh, sight arcs). Systems that can show something
// check IsOn(category) and add lines; the lines of a frame are drawn by the windowed run's renderer and
// then dropped. Categories are switched by the debug overlay. Frame thread only.
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/Math.h"

namespace engine {

namespace DebugDraw {
inline constexpr const char* Colliders = "Colliders";
inline constexpr const char* NavMesh = "Navigation mesh";
inline constexpr const char* SightArcs = "Sight arcs";

bool IsOn(std::string_view category);
void SetOn(std::string_view category, bool on);
// Every category ever switched or asked for, in first-use order.
std::vector<std::string> Categories();

void Line(const Vector3& from, const Vector3& to, const Color& color);
void WireBox(const Vector3& center, const Vector3& size, const Quaternion& rotation, const Color& color);
void WireCircle(const Vector3& center, float radius, const Color& color, int segments = 24); // on xz
void WireSphere(const Vector3& center, float radius, const Color& color);

struct Segment {
    Vector3 from, to;
    Color color;
};
// Lines added since the last call; clears them.
std::vector<Segment> TakeLines();
} // namespace DebugDraw

} // namespace engine
