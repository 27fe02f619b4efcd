/*
 * Forwards one level-loaded event to three boxes that would otherwise keep their old values.
 * Subscribing in Awake computes nothing by itself.
 */
#include "game/presentation/BoundsUpdater.h"

#include "game/flow/LevelManager.h"
#include "game/presentation/CameraBounds.h"
#include "game/presentation/WorldBounds.h"

void BoundsUpdater::Awake() {
    if (LevelManager* levels = _levelManager.Get())
        levels->LevelLoadedEvent.Subscribe(this, &BoundsUpdater::OnLevelLoaded);
}

void BoundsUpdater::OnLevelLoaded() {
    // Each handle is tested separately, so an unset one doesn't stop the others from updating.
    if (CameraBounds* camera = _cameraBounds.Get()) camera->UpdateBounds();
    if (WorldBounds* world = _worldBounds.Get()) world->UpdateBounds();
    if (WorldBounds* ai = _aiBounds.Get()) ai->UpdateBounds();
}

void BoundsUpdater::VisitFields(engine::FieldVisitor& v) {
    v.Field("_cameraBounds", _cameraBounds);
    v.Field("_worldBounds", _worldBounds);
    v.Field("_aiBounds", _aiBounds);
    v.Field("_levelManager", _levelManager);
}
