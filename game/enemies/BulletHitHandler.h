#pragma once
// BulletHitHandler: the hit handler of a body, turning every bullet contact into BulletHitEvent for
// the body's other components (the player's damage, an enemy's death). Frame thread only.
#include <string>

#include "game/enemies/IBulletHitHandler.h"
#include "platform/core/Event.h"
#include "platform/scene/Component.h"

class BulletHitHandler : public engine::Component, public IBulletHitHandler {
public:
    // (the bullet, valid during the call; the tag of the collider it entered)
    engine::Event<Bullet&, const std::string&> BulletHitEvent;

    void OnBulletHit(Bullet& bullet, const std::string& hitPartTag) override {
        BulletHitEvent.Raise(bullet, hitPartTag);
    }
};
