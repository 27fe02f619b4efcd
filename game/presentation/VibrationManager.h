#pragma once
// VibrationManager: the game's one gate to the device's haptics. It switches vibration on and off
// globally (saving the choice under "IsVibrationOn", 1 on / 0 off) and lets at most one pulse start
// per frame. The operations are static; the scene's instance clears the per-frame gate after all
// updates of every frame (a scene without one lets a single pulse ever start). Frame thread only.
#include "platform/haptics/Haptics.h"
#include "platform/scene/Component.h"

class VibrationManager : public engine::Component {
public:
    static constexpr const char* IsVibrationOn = "IsVibrationOn";

    // Saves the state, then switches haptics globally.
    static void OnHapticStateChanged(bool isOn);
    static void ChangeHapticState(bool isOn);
    // Switches without saving.
    static void Init(bool isOn) { ChangeHapticState(isOn); }
    // One preset pulse / one emphasis pulse (intensity, sharpness 0..1), subject to the frame gate.
    static void Haptic(engine::HapticPreset preset);
    static void TransientHaptic(float intensity, float sharpness);

    static bool IsHapticPlayedOnThisFrame() { return _isHapticPlayedOnThisFrame; }
    // Opens the gate (what the scene's instance does after each frame's updates; tests).
    static void ClearFrameGate() { _isHapticPlayedOnThisFrame = false; }

    void LateUpdate() override { ClearFrameGate(); }

private:
    static bool PassGate();
    static inline bool _isHapticPlayedOnThisFrame = false;
};
