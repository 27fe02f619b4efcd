/*
 * Turns lists of notes into 16-bit samples, and holds the note tables for the effects and the
 * music. Render sizes a float buffer with Length, lets AddNote mix the notes into it one by one,
 * then scales the sum once and converts it. Mixing in float matters: overlapping notes may pass 1
 * until that last scaling. The helpers keep their state in locals, so the result depends only on
 * the sound and the rate.
 */
#include "game/presentation/SoundSynth.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace SoundSynth {

namespace {

constexpr float Pi = 3.14159265358979f;
constexpr float Peak = 0.8f;

// Expects phase in 0..1, which AddNote keeps by wrapping. Noise ignores the phase and moves the
// caller's state on by one step per sample.
float Oscillator(Wave wave, float phase, std::uint32_t& noise) {
    switch (wave) {
    case Wave::Sine:
        return std::sin(2 * Pi * phase);
    case Wave::Square:
        return phase < 0.5f ? 0.6f : -0.6f; // squares sound louder than their peak: tamed
    case Wave::Triangle:
        return 4 * std::fabs(phase - 0.5f) - 1;
    case Wave::Noise:
        noise = noise * 1664525u + 1013904223u; // a fixed sequence: every run sounds the same
        // The upper 24 bits fit a float exactly; divided by 2^23 they give 0 to just under 2, so
        // the result lies in -1..1.
        return static_cast<float>(noise >> 8) / static_cast<float>(1u << 23) - 1.0f;
    }
    return 0;
}

float Envelope(const Note& n, float t) {
    const float attack = std::max(n.attack, 1e-4f), release = std::max(n.release, 1e-4f);
    return std::clamp(std::min(t / attack, (n.duration - t) / release), 0.0f, 1.0f);
}

// Adds to what is already in the mix, so notes can overlap. Samples past the end of the mix are
// dropped, so an explicit sound length cuts longer notes.
void AddNote(std::vector<float>& mix, const Note& n, int rate) {
    const auto first = static_cast<std::size_t>(std::max(0.0f, n.start) * static_cast<float>(rate));
    const auto count = static_cast<std::size_t>(std::max(0.0f, n.duration) * static_cast<float>(rate));
    // A pitch of zero or less has no usable ratio, so the note then holds fromHz. Otherwise the
    // glide is even in octaves: 220 to 520 Hz passes about 338 Hz halfway.
    const float ratio = n.fromHz > 0 && n.toHz > 0 ? n.toHz / n.fromHz : 1.0f;
    float phase = 0;
    std::uint32_t noise = 12345u;
    for (std::size_t i = 0; i < count && first + i < mix.size(); ++i) {
        const float t = static_cast<float>(i) / static_cast<float>(rate);
        const float hz = n.fromHz * std::pow(ratio, t / std::max(n.duration, 1e-4f));
        mix[first + i] += n.volume * Envelope(n, t) * Oscillator(n.wave, phase, noise);
        // The phase is summed sample by sample, so a gliding pitch bends the wave without jumps.
        phase += hz / static_cast<float>(rate);
        phase -= std::floor(phase);
    }
}

// Without an explicit length or any notes this is 0, and Render returns no samples.
float Length(const Sound& s) {
    if (s.length > 0) return s.length;
    float end = 0;
    for (const Note& n : s.notes)
        end = std::max(end, n.start + n.duration);
    return end;
}

// A steady note whose release is half its duration, up to 0.08 s: 0.14 s gives 0.07, 0.4 s gives
// 0.08.
Note Tone(float start, float duration, Wave wave, float hz, float volume) {
    return {start, duration, wave, hz, hz, volume, 0.005f, std::min(0.08f, duration * 0.5f)};
}

} // namespace

std::vector<std::int16_t> Render(const Sound& sound, int rate) {
    std::vector<float> mix(static_cast<std::size_t>(Length(sound) * static_cast<float>(rate)), 0.0f);
    for (const Note& n : sound.notes)
        AddNote(mix, n, rate);
    float peak = 0;
    for (float v : mix)
        peak = std::max(peak, std::fabs(v));
    // Only scales down: a peak of 1.6 gives 0.5, while a quiet mix keeps its level. The largest
    // sample is then about 26214, within 16 bits.
    const float scale = peak > Peak ? Peak / peak : 1.0f;
    std::vector<std::int16_t> out(mix.size());
    for (std::size_t i = 0; i < mix.size(); ++i)
        out[i] = static_cast<std::int16_t>(std::lround(mix[i] * scale * 32767.0f));
    return out;
}

// The pitches of the noise notes are placeholders, as the oscillator ignores them; a length of 0
// lets the last note set the end.
std::vector<Sound> Effects() {
    return {
        {"grab", {{0, 0.12f, Wave::Triangle, 220, 520, 0.7f, 0.004f, 0.05f}}, 0},
        {"throw",
         {{0, 0.22f, Wave::Noise, 1, 1, 0.35f, 0.01f, 0.15f},
          {0, 0.2f, Wave::Sine, 600, 180, 0.5f, 0.005f, 0.1f}},
         0},
        {"shot",
         {{0, 0.09f, Wave::Noise, 1, 1, 0.7f, 0.001f, 0.07f},
          {0, 0.08f, Wave::Square, 900, 200, 0.4f, 0.001f, 0.05f}},
         0},
        {"hit", {{0, 0.1f, Wave::Square, 180, 90, 0.6f, 0.002f, 0.06f}}, 0},
        {"kill",
         {{0, 0.25f, Wave::Noise, 1, 1, 0.6f, 0.002f, 0.2f},
          {0, 0.3f, Wave::Sine, 140, 50, 0.8f, 0.002f, 0.2f}},
         0},
        {"win",
         {Tone(0, 0.14f, Wave::Triangle, 523.3f, 0.6f), Tone(0.12f, 0.14f, Wave::Triangle, 659.3f, 0.6f),
          Tone(0.24f, 0.14f, Wave::Triangle, 784.0f, 0.6f), Tone(0.36f, 0.4f, Wave::Triangle, 1046.5f, 0.6f)},
         0},
        {"loss",
         {Tone(0, 0.22f, Wave::Triangle, 392.0f, 0.6f),
          Tone(0.2f, 0.22f, Wave::Triangle, 311.1f, 0.6f),
          {0.4f, 0.5f, Wave::Triangle, 261.6f, 196.0f, 0.6f, 0.005f, 0.3f}},
         0},
        {"click", {{0, 0.035f, Wave::Sine, 1400, 900, 0.5f, 0.001f, 0.025f}}, 0},
    };
}

Sound MusicLoop() {
    // Four bars at 100 beats a minute over a soft A minor - F - C - G: bass on the beat, arpeggio
    // in eighths. 9.6 s; every note ends inside the loop, so it joins without a click.
    constexpr float Beat = 0.6f;
    const float roots[4] = {110.0f, 87.31f, 130.81f, 98.0f};
    const float chords[4][3] = {{220.0f, 261.63f, 329.63f},
                                {174.61f, 220.0f, 261.63f},
                                {261.63f, 329.63f, 392.0f},
                                {196.0f, 246.94f, 293.66f}};
    // The length must be given: the last eighth starts at 9.3 s and ends at 9.57 s, so a length
    // taken from the notes would make each repeat come 0.03 s early.
    Sound music{"music", {}, 16 * Beat};
    for (int bar = 0; bar < 4; ++bar) {
        const float barStart = static_cast<float>(bar) * 4 * Beat;
        for (int beat = 0; beat < 4; ++beat)
            music.notes.push_back(
                Tone(barStart + static_cast<float>(beat) * Beat, Beat * 0.9f, Wave::Sine, roots[bar], 0.35f));
        for (int eighth = 0; eighth < 8; ++eighth) {
            // Steps run 0 1 2 3 3 2 1 0. Step 3 reuses the third chord note an octave up, so the
            // first bar climbs 220, 261.63, 329.63, 659.26 and comes back down.
            const int step = eighth < 4 ? eighth : 7 - eighth;
            const float hz = chords[bar][std::min(step, 2)] * (step == 3 ? 2.0f : 1.0f);
            music.notes.push_back(Tone(barStart + static_cast<float>(eighth) * Beat / 2, Beat * 0.45f,
                                       Wave::Triangle, hz, 0.18f));
        }
    }
    return music;
}

} // namespace SoundSynth
