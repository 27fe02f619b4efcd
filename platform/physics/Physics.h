#pragma once
// Shared physics vocabulary: layers and layer masks, the project-wide collision matrix and gravity,
// force modes, body constraint flags and query results. Frame thread only unless stated.
// Units: world units (metres), seconds, kilograms; angular values in radians per second.
#include <array>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

#include <vector>

#include "platform/core/Math.h"
#include "platform/scene/Component.h"

namespace engine {

class Collider;
class Rigidbody;
class Transform;

// Physics layers 0-31. Each scene object has one (GameObject::Layer()); a collider uses its own
// object's layer. Masks are 32-bit: bit n set = layer n included.
class LayerMask {
public:
    static constexpr std::uint32_t Everything = 0xFFFFFFFFu;
    static constexpr int IgnoreRaycastLayer = 2;
    // Every layer except "Ignore Raycast": the default of the queries.
    static constexpr std::uint32_t DefaultRaycastLayers = ~(1u << IgnoreRaycastLayer);

    // Layer index of a name ("Water" -> 4), or -1 when no layer has that name.
    static int NameToLayer(std::string_view name);
    // Name of a layer, empty when unnamed or out of range.
    static std::string_view LayerToName(int layer);
    // Mask of the named layers; unknown names add nothing.
    static std::uint32_t GetMask(std::initializer_list<std::string_view> names);
    // Names a layer (project settings). Only the engine's own layers are named at start (Default 0,
    // TransparentFX 1, Ignore Raycast 2, Water 4, UI 5); a game names the rest from its content
    // (PhysicsSettings below).
    static void SetLayerName(int layer, std::string name);
};

// Project-wide physics settings, read by every physics world at each step.
class Physics {
public:
    // Whether colliders on layers a and b generate contacts and trigger events (all pairs do unless
    // configured). Symmetric.
    static void IgnoreLayerCollision(int layerA, int layerB, bool ignore = true);
    static bool GetIgnoreLayerCollision(int layerA, int layerB);
    static bool LayersCollide(int layerA, int layerB) { return !GetIgnoreLayerCollision(layerA, layerB); }
    // Gravity acceleration in m/s², default (0, -9.81, 0).
    static Vector3 Gravity();
    static void SetGravity(const Vector3& gravity);
    // Back to the defaults: only the engine's layer names, every layer pair collides, standard
    // gravity (tests, and PhysicsSettings::Apply before it applies).
    static void ResetSettings();
};

// Project physics settings as designer content (a data asset): the game's layer names and the layer
// pairs that never touch. Applied once at start-up by a PhysicsSettingsApplier in the scene.
struct PhysicsLayerName {
    int index = 0; // 0..31
    std::string name;
    void VisitFields(FieldVisitor& v);
};
struct PhysicsLayerPair {
    std::string a, b; // layer names
    void VisitFields(FieldVisitor& v);
};
struct PhysicsSettings {
    std::vector<PhysicsLayerName> layers;
    std::vector<PhysicsLayerPair> ignoredPairs; // every other pair collides
    // Resets the project settings, then applies these. Returns false with the first bad entry named
    // in `error` (an index out of range, an empty name, a pair naming an unknown layer); the good
    // entries are applied regardless.
    bool Apply(std::string& error) const;
    void VisitFields(FieldVisitor& v);
};

// Applies its settings asset when created, ahead of every other component of the scene load. A bad
// entry is logged as an error naming the asset and the entry. Designer field: "_settings".
class PhysicsSettingsApplier : public Component {
public:
    // After the checkpoint loader (-9000), which runs first of all, and before the game.
    int ExecutionOrder() const override { return -8000; }
    void Awake() override;
    void VisitFields(FieldVisitor& v) override;

private:
    AssetRef<PhysicsSettings> _settings;
};

// How Rigidbody::AddForce interprets its vector.
enum class ForceMode {
    Force,          // N, applied over the next step (mass-scaled)
    Acceleration,   // m/s², applied over the next step (mass-independent)
    Impulse,        // N·s, changes the velocity at once (mass-scaled)
    VelocityChange, // m/s, changes the velocity at once (mass-independent)
};

// Per-axis freezing of a body's motion, in world axes. Values combine as flags.
enum class RigidbodyConstraints : int {
    None = 0,
    FreezePositionX = 2,
    FreezePositionY = 4,
    FreezePositionZ = 8,
    FreezeRotationX = 16,
    FreezeRotationY = 32,
    FreezeRotationZ = 64,
    FreezePosition = 14,
    FreezeRotation = 112,
    FreezeAll = 126,
};
constexpr RigidbodyConstraints operator|(RigidbodyConstraints a, RigidbodyConstraints b) {
    return static_cast<RigidbodyConstraints>(static_cast<int>(a) | static_cast<int>(b));
}
constexpr bool HasFlag(RigidbodyConstraints set, RigidbodyConstraints flag) {
    return (static_cast<int>(set) & static_cast<int>(flag)) == static_cast<int>(flag);
}

// How a body meets what it moves into: Discrete tests where it is after each step; Continuous also
// sweeps it along its path when it moves more than its own thickness in a step, so fast small bodies
// (ragdoll limbs, debris) do not pass through walls and floors.
enum class CollisionDetectionMode { Discrete, Continuous };

// Whether a query reports trigger colliders. Queries ignore triggers unless told to collide.
enum class QueryTriggerInteraction { Ignore, Collide };

// One query hit. Pointers are valid until the end of the frame (the scene's deferred destruction);
// keep a Handle to hold on longer. A hit record with a null collider means "no hit" and carries zeros.
struct RaycastHit {
    Collider* collider = nullptr;
    Rigidbody* rigidbody = nullptr; // the collider's attached body, or null
    Vector3 point{0};               // world space
    Vector3 normal{0};              // surface normal at the point, unit length
    float distance = 0;             // from the query origin along its direction
    Transform* transform() const;   // the hit collider's transform (null when no hit)
    explicit operator bool() const { return collider != nullptr; }
};

// One ray of a batched query (PhysicsWorld::RaycastBatch).
struct RaycastCommand {
    Vector3 origin{0};
    Vector3 direction{0, 0, 1}; // normalised by the query; zero never hits
    float distance = 0;
    std::uint32_t layerMask = LayerMask::DefaultRaycastLayers;
};

// Which ray tracer answers batched ray queries (PhysicsWorld::SetBatchRayTracer).
enum class BatchRayTracer {
    Embree, // packet/stream tracing of a copy of the colliders: several times faster
    Bullet, // the physics engine's own ray test, as the single queries use
};

// Queries with an infinite or larger maximum distance stop at this length.
inline constexpr float MaxQueryDistance = 1.0e4f;

} // namespace engine
