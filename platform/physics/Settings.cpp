/*
 * Holds one process-wide table of layer names, collision masks and gravity, and fills it from a
 * settings asset. PhysicsSettingsApplier::Awake takes its asset and runs PhysicsSettings::Apply,
 * which resets the table, names the layers and turns pairs of names into mask bits through the
 * public static functions. The table has no lock, so calls from several threads must not overlap.
 */
#include <array>
#include <string>
#include <utility>

#include "platform/core/Log.h"
#include "platform/physics/Physics.h"
#include "platform/scene/GameObject.h"

namespace engine {

namespace {
struct Settings {
    // An empty string marks a layer without a name.
    std::array<std::string, 32> names{};
    std::array<std::uint32_t, 32> ignoreMasks{}; // bit b of entry a: layers a and b do not collide
    Vector3 gravity{0, -9.81f, 0};
    Settings() { Reset(); }
    void Reset() {
        names = {};
        // The engine's own layers; a game names the others from its content.
        const std::pair<int, const char*> builtIn[] = {{0, "Default"},
                                                       {1, "TransparentFX"},
                                                       {LayerMask::IgnoreRaycastLayer, "Ignore Raycast"},
                                                       {4, "Water"},
                                                       {5, "UI"}};
        for (const auto& [index, name] : builtIn)
            names[static_cast<std::size_t>(index)] = name;
        ignoreMasks = {};
        gravity = Vector3(0, -9.81f, 0);
    }
};
// Built on the first call, so the defaults are in place whichever function is used first.
Settings& S() {
    static Settings settings;
    return settings;
}
bool InRange(int layer) {
    return layer >= 0 && layer < 32;
}
} // namespace

int LayerMask::NameToLayer(std::string_view name) {
    // Unnamed layers hold empty strings, so an empty name would otherwise match the first of them.
    if (name.empty()) return -1;
    // When two layers share a name, the lower index wins.
    for (int i = 0; i < 32; ++i)
        if (S().names[static_cast<std::size_t>(i)] == name) return i;
    return -1;
}

// The view points into the table: renaming that layer or resetting the settings invalidates it.
std::string_view LayerMask::LayerToName(int layer) {
    return InRange(layer) ? std::string_view(S().names[static_cast<std::size_t>(layer)]) : std::string_view();
}

// Unknown names add no bit. With the built-in names, {"Water", "UI"} gives 1<<4 | 1<<5 = 0x30.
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
    // Both rows change together, so the masks stay symmetric and a query needs one row. Ignoring 1
    // and 4 sets 0x10 in row 1 and 0x02 in row 4.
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

// ---------------------------------------------------------------- settings as content

void PhysicsLayerName::VisitFields(FieldVisitor& v) {
    v.Field("index", index);
    v.Field("name", name);
}

void PhysicsLayerPair::VisitFields(FieldVisitor& v) {
    v.Field("a", a);
    v.Field("b", b);
}

void PhysicsSettings::VisitFields(FieldVisitor& v) {
    v.Field("layers", layers);
    v.Field("ignoredPairs", ignoredPairs);
}

bool PhysicsSettings::Apply(std::string& error) const {
    // Clears what an earlier asset left behind. Gravity returns to its default too, so a custom
    // SetGravity must come after this call.
    Physics::ResetSettings();
    error.clear();
    // Keeps the first problem; later entries are still applied.
    auto fail = [&error](std::string message) {
        if (error.empty()) error = std::move(message);
    };
    for (std::size_t i = 0; i < layers.size(); ++i) {
        const auto& [index, name] = layers[i];
        if (!InRange(index) || name.empty())
            fail("layers[" + std::to_string(i) + "]: a layer needs an index from 0 to 31 and a name");
        else
            LayerMask::SetLayerName(index, name);
    }
    // Runs after the naming loop because pairs are looked up by name. Built-in names resolve
    // unless a layer entry replaced them: naming layer 4 "Lava" makes "Water" unknown.
    for (std::size_t i = 0; i < ignoredPairs.size(); ++i) {
        const int a = LayerMask::NameToLayer(ignoredPairs[i].a),
                  b = LayerMask::NameToLayer(ignoredPairs[i].b);
        if (a < 0 || b < 0)
            fail("ignoredPairs[" + std::to_string(i) + "]: no layer is named '" +
                 (a < 0 ? ignoredPairs[i].a : ignoredPairs[i].b) + "'");
        else
            Physics::IgnoreLayerCollision(a, b);
    }
    return error.empty();
}

void PhysicsSettingsApplier::Awake() {
    const PhysicsSettings* settings = _settings.Get();
    if (!settings) return Log::Error("PhysicsSettingsApplier on '" + name() + "' has no settings asset");
    // On failure the valid entries stay in force.
    if (std::string error; !settings->Apply(error))
        Log::Error("Physics settings " + _settings.path + ": " + error);
}

void PhysicsSettingsApplier::VisitFields(FieldVisitor& v) {
    v.Field("_settings", _settings);
}

} // namespace engine
