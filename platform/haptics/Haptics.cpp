/*
 * Turns presets and emphasis pulses into rumble on one SDL device. Play and PlayEmphasis drop the
 * request while the switch is off; otherwise they build a HapticPulse for Start, which records it,
 * makes sure opening was tried, and plays it if rumble works. All of them share one static
 * HapticsState.
 */
#include "platform/haptics/Haptics.h"

#include <SDL.h>

#include <algorithm>

namespace engine {

namespace {

struct HapticsState {
    bool enabled = true;
    bool opened = false; // subsystem initialisation tried
    bool subsystem = false;
    SDL_Haptic* device = nullptr;
    bool rumble = false;
    std::optional<HapticPulse> last;
    int count = 0;
};

HapticsState& State() {
    static HapticsState state;
    return state;
}

void Open() {
    HapticsState& s = State();
    if (s.opened) return;
    // Set before the attempt, so a failed one is not repeated on each pulse; Shutdown clears it to
    // allow another.
    s.opened = true;
    s.subsystem = SDL_InitSubSystem(SDL_INIT_HAPTIC) == 0;
    if (!s.subsystem || SDL_NumHaptics() < 1) return; // no haptics here: pulses are only recorded
    s.device = SDL_HapticOpen(0);
    // A device that opens but cannot rumble leaves this false, yet stays in device for Shutdown to
    // close.
    s.rumble =
        s.device && SDL_HapticRumbleSupported(s.device) == SDL_TRUE && SDL_HapticRumbleInit(s.device) == 0;
}

// Strength and length of each preset's rumble: impacts from soft-and-long to rigid-and-short,
// notifications longer so they read as distinct from impacts.
struct Pattern {
    float strength;
    int durationMs;
};
// Indexed by the HapticPreset value, so the rows must stay in the enum's order.
constexpr Pattern Patterns[] = {
    {0.35f, 20}, // LightImpact
    {0.6f, 30},  // MediumImpact
    {1.0f, 45},  // HeavyImpact
    {0.45f, 60}, // SoftImpact
    {0.9f, 15},  // RigidImpact
    {0.25f, 10}, // Selection
    {0.6f, 80},  // Success
    {0.8f, 100}, // Warning
    {1.0f, 150}, // Failure
};

void Start(const HapticPulse& pulse) {
    HapticsState& s = State();
    s.last = pulse;
    ++s.count;
    Open();
    if (s.rumble) SDL_HapticRumblePlay(s.device, pulse.strength, static_cast<Uint32>(pulse.durationMs));
}

} // namespace

void Haptics::SetEnabled(bool enabled) {
    State().enabled = enabled;
    // A rumble already playing would otherwise run on to its full length.
    if (!enabled && State().rumble) SDL_HapticRumbleStop(State().device);
}

bool Haptics::IsEnabled() {
    return State().enabled;
}

void Haptics::Play(HapticPreset preset) {
    if (!State().enabled) return;
    const auto index = static_cast<std::size_t>(preset);
    if (index >= std::size(Patterns)) return;
    const Pattern p = Patterns[index];
    Start(HapticPulse{HapticPulse::Kind::Preset, preset, p.strength, 0, p.strength, p.durationMs});
}

void Haptics::PlayEmphasis(float amplitude, float frequency) {
    if (!State().enabled) return;
    amplitude = std::clamp(amplitude, 0.0f, 1.0f);
    frequency = std::clamp(frequency, 0.0f, 1.0f);
    // A sharper pulse is shorter: 60 ms when dull, 20 ms when sharp.
    const int duration = static_cast<int>(60.0f - 40.0f * frequency + 0.5f);
    // The added 0.5 rounds to the nearest millisecond: frequency 0.3 gives 48.5, cut to 48. The
    // preset is only a filler for this kind.
    Start(HapticPulse{HapticPulse::Kind::Emphasis, HapticPreset::LightImpact, amplitude, frequency, amplitude,
                      duration});
}

bool Haptics::HasDevice() {
    Open();
    return State().rumble;
}

std::optional<HapticPulse> Haptics::LastPulse() {
    return State().last;
}
int Haptics::PulseCount() {
    return State().count;
}

void Haptics::ResetRecord() {
    State().last.reset();
    State().count = 0;
}

void Haptics::Shutdown() {
    HapticsState& s = State();
    // The device is closed while its subsystem is still up. The switch, last pulse and count
    // survive.
    if (s.device) SDL_HapticClose(s.device);
    if (s.subsystem) SDL_QuitSubSystem(SDL_INIT_HAPTIC);
    s.device = nullptr;
    s.rumble = false;
    s.subsystem = false;
    s.opened = false;
}

} // namespace engine
