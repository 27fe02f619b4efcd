/*
 * Spawns floor sprites behind a moving target from two independent triggers, distance travelled
 * and time elapsed. Update accumulates both and compares them with thresholds interpolated by
 * LerpFactor, which turns _health into a jittered severity. InstantiateBlood then uses the same
 * health and factor to choose image, colour and size. Start must run first, since it makes the
 * container the drops hang under, and without it nothing spawns.
 */
#include "game/presentation/BloodSystem.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "platform/assets/Instantiate.h"
#include "platform/core/Log.h"
#include "platform/core/Random.h"
#include "platform/core/Time.h"
#include "platform/render/Renderer.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Scene.h"
#include "platform/tween/Shortcuts.h"

void BloodSystem::SetHealth(float health) {
    _health = std::clamp(health, 0.0f, 1.0f);
}

float BloodSystem::LerpFactor() const {
    // At health 0.4 the result lies between 0.45 and 0.75.
    return std::clamp(1 - _health + (engine::Random::Value() - 0.5f) * Jitter, 0.0f, 1.0f);
}

int BloodSystem::SpriteIndex(float health, int spriteCount) {
    if (spriteCount <= 0) return -1;
    // With 4 images, health 0.5 gives floor(1.5) = 1. The -1 returned for an empty list makes
    // InstantiateBlood give up.
    const int index =
        static_cast<int>(std::floor(std::clamp(health, 0.0f, 1.0f) * static_cast<float>(spriteCount - 1)));
    return std::clamp(index, 0, spriteCount - 1);
}

void BloodSystem::Start() {
    // Otherwise the first measured step would run from the world origin to the target.
    if (const engine::Transform* target = _target.Get()) _lastPosition = target->Position();
    _bloodContainer = engine::Handle(&scene().CreateObject("Blood Container").transform());
    if (_bloodSprites.empty())
        engine::Log::Error("BloodSystem on '" + name() + "' has no blood images: the trail stays off");
}

void BloodSystem::Update() {
    const engine::Transform* target = _target.Get();
    if (!target || _health >= FullHealth || _health <= 0) return;
    // The "Min" field belongs to factor 0 and is the larger one by default: factor 0.5 gives 0.6 -
    // 0.35 x 0.5 = 0.425 units. The factor is redrawn each frame, so the threshold wavers.
    const float distanceThreshold =
        _movementThresholdMin + (_movementThresholdMax - _movementThresholdMin) * LerpFactor();
    const engine::Vector3 position = target->Position();
    // Sums the path frame by frame, so a target running in circles still leaves drops.
    _distanceMoved += engine::Distance(position, _lastPosition);
    if (_distanceMoved > distanceThreshold) {
        InstantiateBlood();
        _distanceMoved = 0;
    }
    _lastPosition = position;
    _timeSinceLastSpawn += engine::Time::DeltaTime();
    const float interval = _timeIntervalMin + (_timeIntervalMax - _timeIntervalMin) * LerpFactor();
    // Separate from the distance test, so one frame can spawn two drops.
    if (_timeSinceLastSpawn > interval) {
        InstantiateBlood();
        _timeSinceLastSpawn = 0;
    }
}

engine::Vector3 BloodSystem::GetSpawnPosition() const {
    // Dereferences the target unchecked: Update has tested it before any spawn.
    const engine::Vector3 p = _target->Position();
    return {p.x + SpawnSpread * engine::Random::Range(-1.0f, 1.0f), _defaultY,
            p.z + SpawnSpread * engine::Random::Range(-1.0f, 1.0f)};
}

void BloodSystem::InstantiateBlood() {
    engine::Transform* container = _bloodContainer.Get();
    const int index = SpriteIndex(_health, static_cast<int>(_bloodSprites.size()));
    if (!container || !_bloodPrefab || index < 0 || !_bloodSprites[static_cast<std::size_t>(index)]) return;
    engine::GameObject* drop = nullptr;
    try {
        drop = &engine::Instantiate(scene(), *_bloodPrefab, container);
    } catch (const engine::AssetError& e) {
        engine::Log::Error(std::string("Blood drop template could not be built: ") + e.what());
        // Dropping the template makes later calls return early, so the error is logged once
        // instead of at every drop.
        _bloodPrefab = {};
        return;
    }
    engine::Transform& t = drop->transform();
    t.SetPosition(GetSpawnPosition());
    const engine::Vector3 euler = t.EulerAnglesWorld();
    // Only the turn about y is random; x and z keep the template's tilt.
    t.SetEulerAngles({euler.x, euler.y + engine::Random::Range(0.0f, 360.0f), euler.z});
    if (auto* sprite = drop->GetComponentInChildren<engine::SpriteRenderer>()) {
        // Each drop gets a lower order than the one before: 0, -1, -2 and so on.
        sprite->SetSortingOrder(-_createdParticleCount);
        sprite->SetSprite(_bloodSprites[static_cast<std::size_t>(index)]->Texture());
        sprite->SetColor(engine::LerpUnclamped(_colorHighHealth, _colorLowHealth, LerpFactor()));
    }
    ++_createdParticleCount;
    // A fresh draw, so size and colour vary separately. Factor 0.5 gives s = 0.475, and x and z
    // then each fall between 0.38 and about 0.62.
    const float s = _scaleRange.Lerp(LerpFactor());
    const engine::Vector3 scale(s * ShapeSpread.RandomValueInRange(), s,
                                s * ShapeSpread.RandomValueInRange());
    // The tween grows from the current scale, so the drop has to start at nothing.
    t.SetLocalScale(engine::Vector3(0));
    engine::TweenScale(t, scale, GrowDuration).SetEase(engine::Ease::InCubic);
    scene().Destroy(drop, _liveTime);
}

void BloodSystem::Reset() {
    _distanceMoved = 0;
    _timeSinceLastSpawn = 0;
    // Full health also keeps Update from spawning until SetHealth lowers it again.
    _health = 1;
    if (engine::Transform* container = _bloodContainer.Get())
        for (engine::Transform* drop : container->Children())
            scene().Destroy(&drop->gameObject());
}

void BloodSystem::VisitFields(engine::FieldVisitor& v) {
    v.Field("_target", _target);
    v.Field("_bloodPrefab", _bloodPrefab);
    v.Field("_movementThresholdMin", _movementThresholdMin, engine::NonNegative);
    v.Field("_movementThresholdMax", _movementThresholdMax, engine::NonNegative);
    v.Field("_defaultY", _defaultY);
    v.Field("_timeIntervalMax", _timeIntervalMax, engine::NonNegative);
    v.Field("_timeIntervalMin", _timeIntervalMin, engine::NonNegative);
    v.Field("_liveTime", _liveTime, engine::NonNegative);
    v.Field("_health", _health, engine::Between(0, 1));
    v.Field("_colorHighHealth", _colorHighHealth);
    v.Field("_colorLowHealth", _colorLowHealth);
    v.Field("_scaleRange", _scaleRange);
    v.Field("_bloodSprites", _bloodSprites);
    // Passes the visited value through the setter so that the 0 to 1 range holds here too.
    SetHealth(_health);
}
