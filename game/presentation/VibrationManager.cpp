/*
 * Saves and applies the vibration switch, and passes pulses on through a gate shared by both
 * kinds.
 */
#include "game/presentation/VibrationManager.h"

#include "platform/prefs/PlayerPrefs.h"

void VibrationManager::OnHapticStateChanged(bool isOn) {
    engine::PlayerPrefs::SetInt(IsVibrationOn, isOn ? 1 : 0);
    engine::PlayerPrefs::SaveInBackground(); // the tap's frame does not wait for the disk
    ChangeHapticState(isOn);
}

void VibrationManager::ChangeHapticState(bool isOn) {
    engine::Haptics::SetEnabled(isOn);
}

// The first caller in a frame closes the gate and gets true; later ones get false and their pulses
// are dropped, not queued.
bool VibrationManager::PassGate() {
    if (_isHapticPlayedOnThisFrame) return false;
    _isHapticPlayedOnThisFrame = true;
    return true;
}

void VibrationManager::Haptic(engine::HapticPreset preset) {
    if (PassGate()) engine::Haptics::Play(preset);
}

void VibrationManager::TransientHaptic(float intensity, float sharpness) {
    if (PassGate()) engine::Haptics::PlayEmphasis(intensity, sharpness);
}
