#pragma once
// IBulletHitHandler: what a body that bullets can hit offers them. A bullet looks it up on the scene
// object of the rigid body whose collider it entered and calls it once per contact, with the tag of
// that collider ("Player", "Enemy" or "CaughtObjectPlaceholder"). Frame thread only, from the
// physics step's trigger callbacks; the bullet is destroyed at the end of that frame.
#include <string>

class Bullet;

class IBulletHitHandler {
public:
    virtual ~IBulletHitHandler() = default;
    virtual void OnBulletHit(Bullet& bullet, const std::string& hitPartTag) = 0;
};
