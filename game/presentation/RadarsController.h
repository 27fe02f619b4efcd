#pragma once
// RadarsController: one off-screen indicator (Radar) per enemy of the scene's enemy list. Every frame
// (Update) it puts each indicator where the direction from the player toward its enemy leaves the
// screen rectangle inset by 100 pixels, turns its arrow that way and scales it by the enemy's
// distance; an enemy on screen, or farther than the distance range's max, has no visible indicator.
// When an enemy leaves the list its indicator shows the killed icon at the enemy's last position
// and is destroyed 1.5 s later. Lives on a screen-space canvas; indicators are created as its
// children. Frame thread only.
#include <map>
#include <utility>
#include <vector>

#include "game/presentation/Bounds.h"
#include "library/utilities/FloatRange.h"
#include "platform/assets/Prefab.h"
#include "platform/core/Math.h"
#include "platform/scene/Component.h"
#include "platform/scene/Fields.h"

namespace engine {
class Camera;
}
class EnemyListProvider;
class Radar;

class RadarsController : public engine::Component {
public:
    static constexpr float KilledIconDuration = 1.5f; // seconds of game time
    static constexpr float ScreenInset = 100;         // pixels kept free on every side

    // The 2-D ray test against the inset screen box: the signed distance along direction to the box's
    // entry face (negative when origin lies inside, so origin − direction × distance is where the
    // opposite direction leaves the box); false when the line misses the box. Screen pixels.
    static bool IntersectRay(const Bounds& box, const engine::Vector3& origin,
                             const engine::Vector3& direction, float& distance);

    const Bounds& ScreenBounds() const { return _screenBounds; }
    // The indicator of a listed enemy, or null.
    Radar* RadarOf(const engine::Transform* enemy) const;
    std::size_t IndicatorCount() const { return _radarToTargetPositionMap.size(); }

    void Awake() override;
    // Reactivated (after a camera flight that hid the indicators): placed for the current view at
    // once, so none shows for a frame where it was left.
    void OnEnable() override { Update(); }
    void Update() override;
    void OnDestroy() override;
    void VisitFields(engine::FieldVisitor& v) override;

private:
    void AddRadar(engine::Transform* enemy);
    void OnEnemyRemoved(engine::Transform* enemy);
    void RefreshTargets();
    void UpdateIndicator(Radar& radar, const engine::Vector3& target);
    void DestroyIndicator(engine::ObjectId radar);

    engine::AssetRef<engine::Prefab> _radarPrefab;
    FloatRange _enemyDistanceRange{0.5f, 0.8f};
    engine::Handle<engine::Camera> _mainCamera;
    engine::Handle<EnemyListProvider> _enemyListProvider;
    engine::Handle<engine::Transform> _player;
    std::map<engine::ObjectId, engine::Handle<Radar>> _enemyToRadarMap;
    // Indicator → its enemy's last known world position, in creation order.
    std::vector<std::pair<engine::Handle<Radar>, engine::Vector3>> _radarToTargetPositionMap;
    Bounds _screenBounds;
};
