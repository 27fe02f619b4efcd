#include <array>
#include <string>
#include <utility>

#include "platform/physics/Physics.h"

namespace engine {

namespace {
struct Settings {
    std::array<std::string, 32> names{};
    std::array<std::uint32_t, 32> ignoreMasks{}; // bit b of entry a: layers a and b do not collide
    Vector3 gravity{0, -9.81f, 0};
    Settings() { Reset(); }
    void Reset() {
        names = {};
        const std::pair<int, const char*> preset[] = {
            {0, "Default"},  {1, "TransparentFX"}, {2, "Ignore Raycast"},  {4, "Water"},     {5, "UI"},
            {6, "Player"},   {7, "Enemy"},         {8, "Bullet"},          {9, "Paintable"}, {10, "Shield"},
            {11, "Regdoll"}, {12, "Railing"},      {31, "TutorialBlocker"}};
        for (const auto& [index, name] : preset)
            names[static_cast<std::size_t>(index)] = name;
        ignoreMasks = {};
        gravity = Vector3(0, -9.81f, 0);
    }
};
Settings& S() {
    static Settings settings;
    return settings;
}
bool InRange(int layer) {
    return layer >= 0 && layer < 32;
}
} // namespace

int LayerMask::NameToLayer(std::string_view name) {
    if (name.empty()) return -1;
    for (int i = 0; i < 32; ++i)
        if (S().names[static_cast<std::size_t>(i)] == name) return i;
    return -1;
}

std::string_view LayerMask::LayerToName(int layer) {
    return InRange(layer) ? std::string_view(S().names[static_cast<std::size_t>(layer)]) : std::string_view();
}

std::uint32_t LayerMask::GetMask(std::initializer_list<std::string_view> names) {
    std::uint32_t mask = 0;
    for (std::string_view n : names)
        if (const int layer = NameToLayer(n); layer >= 0) mask |= 1u << layer;
    return mask;
}

void LayerMask::SetLayerName(int layer, std::string name) {
    if (InRange(layer)) S().names[static_cast<std::size_t>(layer)] = std::move(name);
}

void Physics::IgnoreLayerCollision(int a, int b, bool ignore) {
    if (!InRange(a) || !InRange(b)) return;
    auto& m = S().ignoreMasks;
    if (ignore) {
        m[static_cast<std::size_t>(a)] |= 1u << b;
        m[static_cast<std::size_t>(b)] |= 1u << a;
    } else {
        m[static_cast<std::size_t>(a)] &= ~(1u << b);
        m[static_cast<std::size_t>(b)] &= ~(1u << a);
    }
}

bool Physics::GetIgnoreLayerCollision(int a, int b) {
    if (!InRange(a) || !InRange(b)) return false;
    return (S().ignoreMasks[static_cast<std::size_t>(a)] >> b) & 1u;
}

Vector3 Physics::Gravity() {
    return S().gravity;
}
void Physics::SetGravity(const Vector3& gravity) {
    S().gravity = gravity;
}
void Physics::ResetSettings() {
    S().Reset();
}

} // namespace engine
