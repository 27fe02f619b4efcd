#pragma once
// Sound: short effects and one music loop, played through SDL2_mixer. Sounds are registered by name
// from 16-bit mono samples (what they sound like is the game's business); Play asks for one by name.
// Without an open device (headless runs, tests, a machine without audio) nothing is heard, but every
// request is still recorded (Requests, Music) so tests and bots can observe which sounds were asked
// for. Muted (the player's sound switch), nothing plays and nothing is recorded. Frame thread only.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

class Audio {
public:
    static constexpr int SampleRate = 22050; // samples per second of registered sounds

    // Opens the audio output (SDL audio and the mixer). False, with one warning, when there is none:
    // the game then runs silent. Registered sounds are made playable.
    static bool OpenDevice();
    // Stops everything and closes the output (registered sounds stay registered).
    static void CloseDevice();
    static bool IsDeviceOpen();

    // Registers (or replaces) a sound: mono samples at SampleRate.
    static void Register(const std::string& name, std::vector<std::int16_t> samples);
    // The same, with the samples made by `make` only when first needed (the output opens, or the
    // duration is asked): a run without sound (headless) never makes them.
    static void Register(const std::string& name, std::function<std::vector<std::int16_t>()> make);
    static bool Has(std::string_view name);
    // Duration of a registered sound in seconds (0 when unknown).
    static float Duration(std::string_view name);

    // Plays a registered sound once, volume 0..1. An unknown name is an error, logged once per name.
    static void Play(std::string_view name, float volume = 1.0f);
    // Loops a registered sound as music, volume 0..1, replacing the music playing.
    static void PlayMusic(std::string_view name, float volume);
    static void StopMusic();

    // The player's switch: muted, nothing plays (the music pauses) and nothing is recorded.
    static void SetMuted(bool muted);
    static bool IsMuted();

    // ---- what was asked (tests) ----
    static const std::vector<std::string>& Requests(); // effect names, oldest first
    static std::string Music();                        // the music asked for, empty when none
    static void ResetRecord();
};

} // namespace engine
