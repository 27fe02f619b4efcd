/*
 * Runs one particle effect on the frame thread. Update moves and ages the live particles, then
 * emits new ones from the burst list and the steady rate, both through EmitOne, which draws its
 * values from the system's own generator. Play and Stop only set the clocks and flags that Update
 * reads. Particles are stored in world space, so moving the object leaves those already emitted
 * where they are. DrawMesh rebuilds one quad per particle for the asking camera. Awake must seed
 * the generator before anything is emitted.
 */
#include "platform/render/ParticleSystem.h"

#include "platform/core/Time.h"
#include "platform/scene/GameObject.h"

namespace engine {

void ParticleSettings::VisitFields(FieldVisitor& v) {
    v.Field("duration", duration);
    v.Field("looping", looping);
    v.Field("lifetime", lifetime);
    v.Field("speed", speed);
    v.Field("size", size);
    v.Field("endSize", endSize);
    v.Field("gravity", gravity);
    v.Field("drag", drag);
    v.Field("rate", rate);
    v.Field("bursts", bursts);
    v.Field("shape", shape);
    v.Field("coneAngle", coneAngle);
    v.Field("radius", radius);
    v.Field("colors", colors);
    v.Field("endColor", endColor);
    v.Field("spin", spin);
    v.Field("maxParticles", maxParticles);
    v.Field("additive", additive);
    v.Field("texture", texture);
}

void ParticleSystem::ApplySettings(const ParticleSettings& settings) {
    _settings = settings;
    // With no material assigned yet, nothing is lost: MakeDefaultMaterial reads the flag from
    // _settings when it runs.
    if (SharedMaterial()) GetMaterial().SetAdditive(settings.additive);
}

std::shared_ptr<Material> ParticleSystem::MakeDefaultMaterial() const {
    auto m = std::make_shared<Material>(Color::White(), ShaderKind::Particle);
    m->SetTransparent(true);
    m->SetAdditive(_settings.additive);
    m->SetTexture(Texture::Builtin(_settings.texture));
    return m;
}

void ParticleSystem::Awake() {
    // A zero _seed derives the state from the object's index, so effects differ from each other.
    // The final | 1 keeps the state non-zero, because xorshift would stay at zero for good; seed 5
    // becomes 11.
    _rng = (static_cast<std::uint64_t>(_seed ? _seed : Id().index * 2654435761u + 1) << 1) | 1;
    if (_playOnAwake) Play(false);
}

float ParticleSystem::RandomRange(float a, float b) {
    // xorshift64*: private to the effect, cheap and stable across platforms.
    _rng ^= _rng >> 12;
    _rng ^= _rng << 25;
    _rng ^= _rng >> 27;
    const std::uint64_t r = _rng * 2685821657736338717ULL;
    // The top 24 bits fit a float exactly, so u lies in 0 to just under 1.
    const float u = static_cast<float>(r >> 40) / static_cast<float>(1 << 24);
    return a + (b - a) * u;
}

Vector3 ParticleSystem::RandomDirection() {
    if (_settings.shape == EmitShape::Cone) {
        const float cosMax = std::cos(_settings.coneAngle * Deg2Rad);
        // Drawing z evenly between the cone's edge and its axis spreads directions evenly over the
        // cap; drawing the angle instead would crowd them around the axis. For 25 degrees z runs
        // from about 0.906 to 1.
        const float z = RandomRange(cosMax, 1.0f), a = RandomRange(0, 2 * Pi);
        const float r = std::sqrt(std::max(0.0f, 1 - z * z));
        return transform().Rotation() * Vector3(r * std::cos(a), r * std::sin(a), z);
    }
    const float z = RandomRange(-1, 1), a = RandomRange(0, 2 * Pi);
    // The max keeps rounding from passing a negative number to sqrt.
    const float r = std::sqrt(std::max(0.0f, 1 - z * z));
    return {r * std::cos(a), r * std::sin(a), z};
}

void ParticleSystem::EmitOne() {
    // At the cap the request is dropped, not queued for later.
    if (static_cast<int>(_particles.size()) >= _settings.maxParticles) return;
    const Vector3 dir = RandomDirection();
    Particle p;
    // The offset follows the flight direction, so particles start inside the radius and move
    // outwards from the centre.
    p.position = transform().Position() + dir * RandomRange(0, _settings.radius);
    p.velocity = dir * RandomRange(_settings.speed.x, _settings.speed.y);
    p.age = 0;
    // The floor keeps DrawMesh from dividing by zero when it computes age / lifetime.
    p.lifetime = std::max(1e-3f, RandomRange(_settings.lifetime.x, _settings.lifetime.y));
    p.size = RandomRange(_settings.size.x, _settings.size.y);
    p.rotation = RandomRange(0, 360);
    p.spin = _settings.spin * (RandomRange(0, 1) < 0.5f ? -1.0f : 1.0f) * RandomRange(0.5f, 1.0f);
    const auto& colors = _settings.colors;
    // The draw scales to an index: with 3 colours, 0.7 gives 2.1 and picks entry 2. An empty list
    // means white.
    p.color =
        colors.empty()
            ? Color::White()
            : colors[std::min(colors.size() - 1, static_cast<std::size_t>(
                                                     RandomRange(0, 1) * static_cast<float>(colors.size())))];
    _particles.push_back(p);
}

template <class F> void ParticleSystem::ForSelfAndChildren(bool withChildren, F&& fn) {
    if (!withChildren) return fn(*this);
    for (ParticleSystem* ps : gameObject().GetComponentsInChildren<ParticleSystem>(true))
        fn(*ps);
}

// Restarts the clock and the bursts but keeps live particles. The random state also carries on, so
// a replay draws different values.
void ParticleSystem::Play(bool withChildren) {
    ForSelfAndChildren(withChildren, [](ParticleSystem& ps) {
        ps._playing = ps._emitting = true;
        ps._playTime = 0;
        ps._rateAccumulator = 0;
        ps._nextBurst = 0;
    });
}

void ParticleSystem::Stop(bool withChildren, bool clear) {
    ForSelfAndChildren(withChildren, [clear](ParticleSystem& ps) {
        // Update still simulates when _playing is false, so the remaining particles age out and
        // IsAlive turns false after the last one.
        ps._playing = ps._emitting = false;
        if (clear) ps._particles.clear();
    });
}

void ParticleSystem::Clear(bool withChildren) {
    ForSelfAndChildren(withChildren, [](ParticleSystem& ps) { ps._particles.clear(); });
}

void ParticleSystem::Emit(int count) {
    for (int i = 0; i < count; ++i)
        EmitOne();
}

void ParticleSystem::Simulate(float dt) {
    const Vector3 gravity(0, -9.81f * _settings.gravity, 0);
    // Drag 2 at a 0.1 s step keeps 80% of the velocity. The clamp makes a long step stop the
    // particle instead of reversing it.
    const float damping = std::max(0.0f, 1 - _settings.drag * dt);
    for (Particle& p : _particles) {
        p.age += dt;
        p.velocity = (p.velocity + gravity * dt) * damping;
        p.position += p.velocity * dt;
        p.rotation += p.spin * dt;
    }
    // Removing expired particles here keeps age / lifetime below 1 for DrawMesh.
    std::erase_if(_particles, [](const Particle& p) { return p.age >= p.lifetime; });
}

void ParticleSystem::Update() {
    const float dt = engine::Time::DeltaTime();
    // Runs before emission, so new particles are first drawn at age 0 at their spawn point.
    Simulate(dt);
    if (!_playing) return;
    _playTime += dt;
    if (_emitting) {
        const auto& bursts = _settings.bursts;
        // Bursts fire in list order, so they must be sorted by time: an early one listed after a
        // later one waits for it. One long frame can fire several.
        while (_nextBurst < bursts.size() && bursts[_nextBurst].time <= _playTime)
            Emit(bursts[_nextBurst++].count);
        // The fraction carries over between frames. At rate 50 and 60 frames per second, the first
        // frame reaches 0.83 and emits nothing, the second reaches 1.67, emits one and keeps 0.67.
        _rateAccumulator += _settings.rate * dt;
        while (_rateAccumulator >= 1) {
            EmitOne();
            _rateAccumulator -= 1;
        }
    }
    if (_playTime >= _settings.duration) {
        if (_settings.looping) {
            _playTime = 0;
            _nextBurst = 0;
        } else {
            // Emission ends here, but the system counts as playing until a later Update finds no
            // particles left.
            _emitting = false;
            if (_particles.empty()) _playing = false;
        }
    }
}

Aabb ParticleSystem::WorldBounds() const {
    Aabb box{transform().Position(), Vector3(_settings.radius)};
    for (const Particle& p : _particles)
        box.Encapsulate(p.position);
    // Only centres were enclosed so far. A quad's corner lies at most about 0.71 of its size from
    // the centre, so the largest start size covers any rotation as long as particles do not grow.
    box.extents += Vector3(_settings.size.y);
    return box;
}

std::shared_ptr<const Mesh> ParticleSystem::DrawMesh(const Camera& camera, Matrix4x4& model) {
    // BuildFrame skips a renderer that returns no mesh.
    if (_particles.empty()) return nullptr;
    if (!_quads) {
        _quads = std::make_shared<Mesh>("Particles");
        _quads->MarkDynamic();
    }
    const Vector3 right = camera.transform().Right(), up = camera.transform().Up();
    std::vector<Vector3> vertices;
    std::vector<Color> colors;
    std::vector<Vector2> uvs;
    std::vector<int> triangles;
    vertices.reserve(_particles.size() * 4);
    for (const Particle& p : _particles) {
        const float t = p.age / p.lifetime;
        // Half the side length: size 0.4 with endSize 0.3 at mid-life gives 0.4 * 0.65 * 0.5 =
        // 0.13.
        const float half = p.size * LerpUnclamped(1.0f, _settings.endSize, t) * 0.5f;
        const float c = std::cos(p.rotation * Deg2Rad) * half, s = std::sin(p.rotation * Deg2Rad) * half;
        // The camera's right and up axes turned by the particle's rotation, so the quad spins
        // while facing the camera.
        const Vector3 ax = right * c + up * s, ay = up * c - right * s;
        const Color start = p.color, end = p.color;
        Color col = LerpUnclamped(start,
                                  Color(end.r * _settings.endColor.r, end.g * _settings.endColor.g,
                                        end.b * _settings.endColor.b, end.a * _settings.endColor.a),
                                  t);
        // Must be read before the insert: the second particle gets base 4 and triangles 4, 5, 6
        // and 4, 6, 7.
        const int base = static_cast<int>(vertices.size());
        vertices.insert(vertices.end(), {p.position - ax - ay, p.position - ax + ay, p.position + ax + ay,
                                         p.position + ax - ay});
        uvs.insert(uvs.end(), {{0, 0}, {0, 1}, {1, 1}, {1, 0}});
        colors.insert(colors.end(), 4, col);
        triangles.insert(triangles.end(), {base, base + 1, base + 2, base, base + 2, base + 3});
    }
    _quads->SetVertices(std::move(vertices));
    _quads->SetColors(std::move(colors));
    _quads->SetUVs(std::move(uvs));
    _quads->SetTriangles(std::move(triangles));
    // The vertices are already in world space, so the object's transform must not be applied
    // again.
    model = Matrix4x4(1);
    return _quads;
}

void ParticleSystem::VisitFields(FieldVisitor& v) {
    Renderer::VisitFields(v);
    const std::string before = _preset.path;
    v.Field("_preset", _preset);
    // Applies the preset only when its path changed, and before _settings is visited, so
    // individual settings override it and a later visit does not reset them.
    if (_preset && _preset.path != before) ApplySettings(*_preset);
    v.Field("_settings", _settings);
    v.Field("_playOnAwake", _playOnAwake);
    // The casts keep all 32 bits, so a seed above 2147483647 appears negative here but comes back
    // unchanged.
    int seed = static_cast<int>(_seed);
    v.Field("_seed", seed);
    _seed = static_cast<std::uint32_t>(seed);
}

} // namespace engine
