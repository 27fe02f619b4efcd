/*
 * Stops the tweens on this object's transform when the component is destroyed.
 */
#include "game/player/PlayerBloodSpriteController.h"

#include "platform/scene/GameObject.h"
#include "platform/tween/Shortcuts.h"

void PlayerBloodSpriteController::OnDestroy() {
    engine::TweensOf(transform()).KillTweensOf(transform());
}
