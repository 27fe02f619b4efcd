#pragma once
// A simple particle effect: particles are emitted at the object's position (world space), move with
// their velocity under gravity, shrink and fade over their lifetime and are drawn as camera-facing
// quads. Simulated in Update with scaled time, with its own random generator (the engine-wide one is
// left alone so game sequences stay reproducible). Frame thread only.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/render/Renderer.h"

namespace engine {

enum class EmitShape { Sphere, Cone }; // cone opens around the object's +z

template <> struct EnumNames<EmitShape> {
    static constexpr std::array<EnumEntry, 2> entries{{{0, "Sphere"}, {1, "Cone"}}};
};

struct ParticleBurst {
    float time = 0; // seconds after Play
    int count = 10;
    void VisitFields(FieldVisitor& v) {
        v.Field("time", time);
        v.Field("count", count);
    }
};

// Tuning of one effect (all ranges are min..max, drawn uniformly per particle). Also a data asset:
// the game's effects are files of these (assets/effects/).
struct ParticleSettings {
    float duration = 1.0f; // seconds of emission per cycle
    bool looping = false;
    Vector2 lifetime{0.5f, 1.0f}; // seconds
    Vector2 speed{1.0f, 3.0f};    // world units per second
    Vector2 size{0.2f, 0.4f};     // world units
    float endSize = 0.3f;         // size factor at the end of life
    float gravity = 0.0f;         // x 9.81 downwards
    float drag = 0.0f;            // velocity damping per second
    float rate = 0.0f;            // particles per second while emitting
    std::vector<ParticleBurst> bursts;
    EmitShape shape = EmitShape::Sphere;
    float coneAngle = 25.0f;                                           // degrees, half-angle
    float radius = 0.1f;                                               // emission volume radius
    std::vector<Color> colors = std::vector<Color>(1, Color::White()); // one picked per particle
    Color endColor{1, 1, 1, 0};                                        // colour multiplier at the end of life
    float spin = 0.0f;                                                 // degrees per second, random sign
    int maxParticles = 300;
    bool additive = false;          // the default material adds light (flashes, fire) instead of blending
    std::string texture = "Circle"; // built-in texture of the default material ("Circle", "White")
    void VisitFields(FieldVisitor& v);
};

class ParticleSystem : public Renderer {
public:
    // Starts (or restarts) emission; also the particle systems of the child objects when withChildren.
    void Play(bool withChildren = true);
    // Stops emitting; live particles finish their life (clear = remove them at once).
    void Stop(bool withChildren = true, bool clear = false);
    void Clear(bool withChildren = true);
    // Emits count particles now, playing or not.
    void Emit(int count);
    bool IsPlaying() const { return _playing; }
    bool IsEmitting() const { return _playing && _emitting; }
    // True while playing or while particles remain.
    bool IsAlive() const { return _playing || !_particles.empty(); }
    int ParticleCount() const { return static_cast<int>(_particles.size()); }

    ParticleSettings& Settings() { return _settings; }
    const ParticleSettings& Settings() const { return _settings; }
    // Replaces the settings (an effect asset's, typically); an assigned material takes the additive flag.
    void ApplySettings(const ParticleSettings& settings);

    void Awake() override;
    void Update() override;
    Aabb WorldBounds() const override;
    std::shared_ptr<const Mesh> DrawMesh(const Camera& camera, Matrix4x4& model) override;
    bool ReceivesDecals() const override { return false; }

    // Designer fields: Renderer's, plus "_preset" (an effect asset, a ParticleSettings file, applied
    // first), "_settings" (a ParticleSettings record overriding the preset's), "_playOnAwake" (default
    // false: effects here are started by code), "_seed".
    void VisitFields(FieldVisitor& v) override;

protected:
    std::shared_ptr<Material> MakeDefaultMaterial() const override;

private:
    struct Particle {
        Vector3 position, velocity;
        float age, lifetime, size, rotation, spin;
        Color color;
    };
    template <class F> void ForSelfAndChildren(bool withChildren, F&& fn);
    float RandomRange(float a, float b);
    Vector3 RandomDirection();
    void EmitOne();
    void Simulate(float dt);

    ParticleSettings _settings;
    AssetRef<ParticleSettings> _preset;
    bool _playOnAwake = false;
    std::uint32_t _seed = 0;
    std::uint64_t _rng = 0;
    std::vector<Particle> _particles;
    bool _playing = false;
    bool _emitting = false;
    float _playTime = 0;
    float _rateAccumulator = 0;
    std::size_t _nextBurst = 0;
    std::shared_ptr<Mesh> _quads;
};

} // namespace engine
