#pragma once
// The device's haptics: a global switch, preset impact pulses and a single emphasis pulse. Pulses go to
// the first haptic device SDL finds (rumble); without one they do nothing, but every pulse that would
// play is still recorded (LastPulse, PulseCount) so tests and bots can observe them. Frame thread only.
// The device is opened on first use; Shutdown() closes it.
#include <array>
#include <optional>

#include "platform/scene/Fields.h"

namespace engine {

enum class HapticPreset {
    LightImpact,
    MediumImpact,
    HeavyImpact,
    SoftImpact,
    RigidImpact,
    Selection,
    Success,
    Warning,
    Failure
};

template <> struct EnumNames<HapticPreset> {
    static constexpr std::array entries{
        EnumEntry{0, "LightImpact"}, EnumEntry{1, "MediumImpact"}, EnumEntry{2, "HeavyImpact"},
        EnumEntry{3, "SoftImpact"},  EnumEntry{4, "RigidImpact"},  EnumEntry{5, "Selection"},
        EnumEntry{6, "Success"},     EnumEntry{7, "Warning"},      EnumEntry{8, "Failure"}};
};

struct HapticPulse {
    enum class Kind { Preset, Emphasis };
    Kind kind = Kind::Preset;
    HapticPreset preset = HapticPreset::LightImpact; // for presets
    float amplitude = 0; // emphasis: intensity 0..1 as asked; presets: their strength
    float frequency = 0; // emphasis: sharpness 0..1 as asked; presets: 0
    float strength = 0;  // rumble strength sent to the device, 0..1
    int durationMs = 0;  // rumble length sent to the device
};

class Haptics {
public:
    // Global switch (on at start-up). While off, pulses neither play nor count.
    static void SetEnabled(bool enabled);
    static bool IsEnabled();

    static void Play(HapticPreset preset);
    // One short pulse; amplitude (intensity) and frequency (sharpness) are clamped to 0..1.
    static void PlayEmphasis(float amplitude, float frequency);

    // True when a device that can rumble was found (opens the haptic subsystem on first call).
    static bool HasDevice();

    // ---- what was asked (tests) ----
    static std::optional<HapticPulse> LastPulse();
    static int PulseCount();
    static void ResetRecord();

    // Closes the device and the SDL haptic subsystem (it reopens on next use).
    static void Shutdown();
};

} // namespace engine
