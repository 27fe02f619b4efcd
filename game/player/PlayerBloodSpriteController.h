#pragma once
// PlayerBloodSpriteController: on a blood sprite of the player; stops every tween running on its own
// transform when it is destroyed, so no fade outlives the sprite. Frame thread only.
#include "platform/scene/Component.h"

class PlayerBloodSpriteController : public engine::Component {
public:
    void OnDestroy() override;
};
