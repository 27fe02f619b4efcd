#pragma once
// EnemyVisionController: the enemy's decision whether it sees the player. Every frame (Update) it
// tests the horizontal distance (less than the vision radius + 0.5), the angle off the enemy's
// forward axis (within half the vision angle + a 3 degree margin) and one line-of-sight ray from half
// a unit ahead of and above the enemy; the player is seen when that ray's nearest hit is a collider
// tagged "Player". A dead player is never seen. Changes raise PlayerIsSeenEvent (with the player's
// position) or PlayerIsLostEvent. Frame thread only. Units: world units, degrees.
#include <cstdint>

#include "platform/core/Event.h"
#include "platform/core/Math.h"
#include "platform/scene/Component.h"

class EyeSight;
class Player;

class EnemyVisionController : public engine::Component {
public:
    // Every layer but 2 (ignore raycast), 7 (enemies) and 10 (held shields) carries or blocks sight.
    static constexpr std::int32_t SightLayerMask = -1157;

    engine::Event<engine::Vector3> PlayerIsSeenEvent; // the player's world position
    engine::Event<> PlayerIsLostEvent;

    // Switches the per-frame check and the cone on or off. Switching off forgets a sighting without
    // raising PlayerIsLostEvent, so the next sighting after switching on is raised again.
    void SetActive(bool isActive);
    bool IsPlayerSeen() const { return _isPlayerSeen; }
    Player* GetPlayer() const; // null before the first frame or without a player
    float VisionAngle() const { return _visionAngle; }
    float VisionRadius() const { return _visionRadius; }

    void Start() override;
    void Update() override;
    void VisitFields(engine::FieldVisitor& v) override;

private:
    bool CheckSight() const;

    engine::Handle<EyeSight> _eyeSightView;
    float _visionAngle = 45;
    float _visionRadius = 8;
    int _layerMask = SightLayerMask;
    bool _drawArcCizmos = false;
    engine::Handle<Player> _player;
    bool _isPlayerSeen = false;
    float _halfAngle = 22.5f;
};
