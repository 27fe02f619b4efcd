/*
 * Batches scaled frame time and passes it to the scene's manual tweens in larger steps.
 */
#include "library/utilities/TweenManualUpdater.h"

#include "platform/core/Time.h"
#include "platform/scene/ComponentRegistry.h"
#include "platform/tween/Tween.h"

void TweenManualUpdater::Update() {
    // With 0.010 s frames and the default interval, the third Update passes on 0.020 s.
    if (_deltaTime > _interval) {
        engine::TweenManager::Of(scene()).ManualUpdate(_deltaTime, engine::Time::UnscaledDeltaTime());
        _deltaTime = 0;
    }
    _deltaTime += engine::Time::DeltaTime();
}

void RegisterUtilitiesComponents() {
    // The lookup keeps a repeated call from registering the name twice.
    if (!engine::ComponentRegistry::Find("TweenManualUpdater"))
        engine::ComponentRegistry::Register<TweenManualUpdater>("TweenManualUpdater");
}
