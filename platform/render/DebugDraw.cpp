/*
 * Gathers coloured line segments and named on/off switches in one state shared by the whole
 * program. Boxes, circles and spheres are broken down into calls of Line, so its cap of 200000
 * segments holds for them too. The list grows until TakeLines hands it over and leaves it empty.
 * Line itself does not look at the switches; callers test IsOn first.
 */
#include "platform/render/DebugDraw.h"

#include <algorithm>
#include <utility>

namespace engine::DebugDraw {

namespace {
struct State {
    std::vector<std::pair<std::string, bool>> categories;
    std::vector<Segment> lines;
};
State& S() {
    static State s;
    return s;
}
// Asking for an unknown category adds it, switched off. The reference points into the vector and a
// later addition may move it, so use it at once.
std::pair<std::string, bool>& Entry(std::string_view category) {
    auto& cats = S().categories;
    for (auto& c : cats)
        if (c.first == category) return c;
    cats.emplace_back(std::string(category), false);
    return cats.back();
}
} // namespace

bool IsOn(std::string_view category) {
    return Entry(category).second;
}
void SetOn(std::string_view category, bool on) {
    Entry(category).second = on;
}

std::vector<std::string> Categories() {
    std::vector<std::string> out;
    for (const auto& c : S().categories)
        out.push_back(c.first);
    return out;
}

void Line(const Vector3& from, const Vector3& to, const Color& color) {
    // A frame without a renderer to take them must not grow the list without bound.
    if (S().lines.size() < 200000) S().lines.push_back({from, to, color});
}

void WireBox(const Vector3& center, const Vector3& size, const Quaternion& rotation, const Color& color) {
    Vector3 c[8];
    // Bits 0, 1 and 2 of the index pick the sign on x, y and z: corner 5 (binary 101) is +x, -y,
    // +z. Each edge below joins two indices that differ in one bit.
    for (int i = 0; i < 8; ++i)
        c[i] = center +
               rotation *
                   (Vector3((i & 1) ? 0.5f : -0.5f, (i & 2) ? 0.5f : -0.5f, (i & 4) ? 0.5f : -0.5f) * size);
    const int edges[12][2] = {{0, 1}, {2, 3}, {4, 5}, {6, 7}, {0, 2}, {1, 3},
                              {4, 6}, {5, 7}, {0, 4}, {1, 5}, {2, 6}, {3, 7}};
    for (const auto& e : edges)
        Line(c[e[0]], c[e[1]], color);
}

void WireCircle(const Vector3& center, float radius, const Color& color, int segments) {
    segments = std::max(3, segments);
    for (int i = 0; i < segments; ++i) {
        const float a0 = 2 * Pi * static_cast<float>(i) / static_cast<float>(segments);
        const float a1 = 2 * Pi * static_cast<float>(i + 1) / static_cast<float>(segments);
        Line(center + Vector3(std::sin(a0), 0, std::cos(a0)) * radius,
             center + Vector3(std::sin(a1), 0, std::cos(a1)) * radius, color);
    }
}

void WireSphere(const Vector3& center, float radius, const Color& color) {
    WireCircle(center, radius, color);
    // WireCircle drew the xz ring; this adds the xy and yz rings.
    for (int i = 0; i < 24; ++i) {
        const float a0 = 2 * Pi * static_cast<float>(i) / 24, a1 = 2 * Pi * static_cast<float>(i + 1) / 24;
        Line(center + Vector3(std::sin(a0), std::cos(a0), 0) * radius,
             center + Vector3(std::sin(a1), std::cos(a1), 0) * radius, color);
        Line(center + Vector3(0, std::cos(a0), std::sin(a0)) * radius,
             center + Vector3(0, std::cos(a1), std::sin(a1)) * radius, color);
    }
}

std::vector<Segment> TakeLines() {
    return std::exchange(S().lines, {});
}

} // namespace engine::DebugDraw
