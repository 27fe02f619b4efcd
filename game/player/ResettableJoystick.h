#pragma once
// ResettableJoystick: the on-screen joystick with the game's reset, so the player's GroupResetter
// re-centres it at every level load. Frame thread only.
#include "game/flow/IResettable.h"
#include "platform/input/Joystick.h"

class ResettableJoystick : public engine::Joystick, public IResettable {
public:
    // Stored input (0, 0) and the handle back in the centre.
    void Reset() override { engine::Joystick::Reset(); }
};
