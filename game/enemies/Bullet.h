#pragma once
// Bullet: a physical shot flying at constant speed. It ends at the first collider that enters its
// trigger volume (walls and floors too), after telling the hit handler of a tagged body part it
// entered; an unspent bullet is removed by its gun after its life time, and every bullet in flight is
// removed when a level loads. Bullets are scene roots made by Gun::Shoot. Frame thread only.
#include "platform/render/ParticleSystem.h"
#include "platform/scene/Component.h"

class Bullet : public engine::Component {
public:
    // Fired by a held enemy for the player: the only bullets that kill enemies.
    bool IsPlayerBullet() const { return _isPlayerBullet; }
    void SetIsPlayerBullet(bool isPlayerBullet) { _isPlayerBullet = isPlayerBullet; }

    void Awake() override;
    void OnDestroy() override;
    void OnTriggerEnter(engine::Collider& other) override;
    void VisitFields(engine::FieldVisitor& v) override;

private:
    void OnLevelLoaded();

    engine::Handle<engine::ParticleSystem> _hitParticle; // designer-set, held only
    bool _isPlayerBullet = false;
};
