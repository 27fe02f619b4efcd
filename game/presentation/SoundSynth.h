#pragma once
// SoundSynth: the game's sounds, made from notes at start-up (no recorded files ship with the game).
// A sound is a list of notes; each note is one oscillator (sine, square, triangle or seeded noise)
// gliding from one pitch to another under an attack/release envelope. Rendering is deterministic,
// never clips (the mix is scaled to a peak of 0.8 when it would) and starts and ends at silence, so
// effects do not click and the music loop joins seamlessly. Any thread; no state.
#include <cstdint>
#include <string>
#include <vector>

namespace SoundSynth {

enum class Wave { Sine, Square, Triangle, Noise };

struct Note {
    float start = 0;       // seconds from the sound's start
    float duration = 0.1f; // seconds
    Wave wave = Wave::Sine;
    float fromHz = 440, toHz = 440; // pitch glide over the note (exponential)
    float volume = 0.5f;            // 0..1
    float attack = 0.005f;          // seconds to full volume
    float release = 0.05f;          // seconds of fade at the end
};

struct Sound {
    std::string name;
    std::vector<Note> notes;
    float length = 0; // seconds; 0 = until the last note ends
};

// 16-bit mono samples at `sampleRate`.
std::vector<std::int16_t> Render(const Sound& sound, int sampleRate);

// The game's effects: "grab", "throw", "shot", "hit", "kill", "win", "loss", "click".
std::vector<Sound> Effects();
// The quiet music loop, "music" (a whole number of bars).
Sound MusicLoop();

} // namespace SoundSynth
