#pragma once
// BoundsUpdater: recomputes the camera footprint, the world box and the enemies' box at every level
// load, when the finish line (and the markers under it) has already moved to the new level. Frame
// thread only.
#include "platform/scene/Component.h"

class CameraBounds;
class LevelManager;
class WorldBounds;

class BoundsUpdater : public engine::Component {
public:
    void Awake() override;
    void VisitFields(engine::FieldVisitor& v) override;

private:
    void OnLevelLoaded();

    engine::Handle<CameraBounds> _cameraBounds;
    engine::Handle<WorldBounds> _worldBounds;
    engine::Handle<WorldBounds> _aiBounds;
    engine::Handle<LevelManager> _levelManager;
};
