#pragma once
// RadarManager: an arrow with a spinning progress ring at the edge of the central 90 % of the screen,
// pointing toward one designer-chosen target whenever that target is off screen (hidden otherwise).
// Placed every frame in Update. Screen coordinates are pixels, origin bottom-left. Frame thread only.
#include <vector>

#include "game/presentation/Bounds.h"
#include "library/services/Singleton.h"
#include "platform/core/Math.h"

namespace engine {
class Camera;
class Image;
class RectTransform;
} // namespace engine

class RadarManager : public Singleton<RadarManager> {
public:
    // Shows the indicator at radarCenter (screen pixels), turned toward direction (screen space).
    void EnableRadar(engine::Vector2 radarCenter, engine::Vector2 direction);
    void DisableRadars();
    void SetProgressBarForTutorialEnabled(bool enabled);
    void SetTarget(engine::Transform* target) { _target = engine::Handle(target); }
    const Bounds& ScreenBounds() const { return _screenBounds; }

    void Awake() override;
    void Update() override;
    void VisitFields(engine::FieldVisitor& v) override;

private:
    void SetImagesEnabled(bool enabled);

    engine::Handle<engine::Transform> _target;
    engine::Handle<engine::Transform> _player;
    std::vector<engine::Handle<engine::Image>> _images;
    engine::Handle<engine::GameObject> _progressBarObject;
    engine::Handle<engine::Image> _radar;
    engine::Handle<engine::RectTransform> _radarParent;
    engine::Handle<engine::Image> _progress;
    engine::Handle<engine::Camera> _mainCamera;
    Bounds _screenBounds;
};
