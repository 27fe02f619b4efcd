/*
 * Keeps a table of named sounds and plays them through SDL_mixer. All state sits in the one object
 * that S() returns. Register stores a function that makes the samples; once the device is open,
 * MakePlayable turns them into WAV bytes and then a mixer chunk. OpenDevice does this for sounds
 * registered earlier and CloseDevice frees the chunks, so the same table survives reopening. Play
 * and PlayMusic work with the device closed too: they note what was asked and skip the mixer.
 */
#include "platform/audio/Audio.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <set>

#include "platform/core/Log.h"

namespace engine {

namespace {

constexpr int MusicChannel = 0; // reserved: effects never take it

struct Sound {
    std::vector<std::int16_t> samples;
    std::function<std::vector<std::int16_t>()> make; // the samples, not made yet
    // Null while the device is closed or when loading failed; such a sound stays registered but is
    // not heard.
    Mix_Chunk* chunk = nullptr;
};

// Runs the maker on first use and caches the result. The maker must then be dropped: the one built
// by the vector overload of Register moves its samples out, so a second call would lose them.
const std::vector<std::int16_t>& Samples(Sound& sound) {
    if (sound.make) {
        sound.samples = sound.make();
        sound.make = nullptr;
    }
    return sound.samples;
}

struct State {
    // The transparent std::less<> lets a string_view be looked up without building a string.
    std::map<std::string, Sound, std::less<>> sounds;
    std::set<std::string, std::less<>> reportedUnknown;
    std::vector<std::string> requests;
    std::string music;
    float musicVolume = 0;
    bool open = false;
    bool muted = false;
    bool warned = false;
};

State& S() {
    static State state;
    return state;
}

// Appends the low bytes of value, lowest first: 22050 (0x5622) in 4 bytes becomes 22 56 00 00.
void PutLe(std::vector<std::uint8_t>& out, std::uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i)
        out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

// A RIFF/WAVE file of the samples (16-bit mono PCM), for the mixer to convert to its own format.
std::vector<std::uint8_t> Wave(const std::vector<std::int16_t>& samples) {
    const auto dataBytes = static_cast<std::uint32_t>(samples.size() * 2);
    std::vector<std::uint8_t> out;
    // The header takes 44 bytes: 12 for RIFF/WAVE, 24 for the fmt chunk and 8 for the data chunk's
    // tag and size.
    out.reserve(44 + dataBytes);
    auto tag = [&](const char* t) { out.insert(out.end(), t, t + 4); };
    tag("RIFF");
    // The RIFF size leaves out its own tag and size field, hence 44 - 8 = 36.
    PutLe(out, 36 + dataBytes, 4);
    tag("WAVE");
    tag("fmt ");
    PutLe(out, 16, 4);
    PutLe(out, 1, 2); // PCM
    PutLe(out, 1, 2); // mono
    PutLe(out, Audio::SampleRate, 4);
    // Bytes per second, then bytes per sample frame and bits per sample.
    PutLe(out, Audio::SampleRate * 2, 4);
    PutLe(out, 2, 2);
    PutLe(out, 16, 2);
    tag("data");
    PutLe(out, dataBytes, 4);
    for (std::int16_t s : samples)
        PutLe(out, static_cast<std::uint16_t>(s), 2);
    return out;
}

// With the device closed this returns before Samples(), so the maker does not run.
void MakePlayable(Sound& sound) {
    if (!S().open || sound.chunk) return;
    const std::vector<std::uint8_t> wav = Wave(Samples(sound));
    // The mixer converts into its own buffer, so wav need only live through this call; the final 1
    // makes the mixer free the SDL_RWops.
    sound.chunk = Mix_LoadWAV_RW(SDL_RWFromConstMem(wav.data(), static_cast<int>(wav.size())), 1);
    if (!sound.chunk) Log::Error(std::string("A sound could not be prepared for playing: ") + Mix_GetError());
}

void FreeChunk(Sound& sound) {
    if (sound.chunk) Mix_FreeChunk(sound.chunk);
    sound.chunk = nullptr;
}

// Rounds to the mixer's 0..128 scale: 0.7 gives 89.6 + 0.5, cut to 90.
int MixVolume(float volume) {
    return static_cast<int>(std::clamp(volume, 0.0f, 1.0f) * MIX_MAX_VOLUME + 0.5f);
}

Sound* Find(std::string_view name) {
    auto it = S().sounds.find(name);
    if (it != S().sounds.end()) return &it->second;
    // emplace reports an insertion only the first time, which limits the error to one per name.
    if (S().reportedUnknown.emplace(name).second)
        Log::Error("No sound is registered under the name '" + std::string(name) + "'");
    return nullptr;
}

// Does nothing unless the device is open, sound is unmuted and the chosen music has a chunk, so
// callers can call it after any change of state. The -1 loops without end.
void StartMusic() {
    State& s = S();
    if (!s.open || s.muted || s.music.empty()) return;
    auto it = s.sounds.find(s.music);
    if (it == s.sounds.end() || !it->second.chunk) return;
    Mix_Volume(MusicChannel, MixVolume(s.musicVolume));
    Mix_PlayChannel(MusicChannel, it->second.chunk, -1);
}

// Why no audio output can exist here, or empty. Asking SDL anyway on a machine without one makes the
// system's sound library print a screenful of its own errors before SDL gives up.
std::string NoOutputReason() {
    if (const char* driver = std::getenv("SDL_AUDIODRIVER"); driver && *driver) return {};
    // The error_code overloads return false on a file system error instead of throwing.
    std::error_code ec;
    if (std::filesystem::exists("/dev/snd", ec)) return {};
    if (const char* server = std::getenv("PULSE_SERVER"); server && *server) return {};
    if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime && *runtime) {
        const std::filesystem::path dir(runtime);
        if (std::filesystem::exists(dir / "pulse" / "native", ec) ||
            std::filesystem::exists(dir / "pipewire-0", ec))
            return {};
    }
    return "this machine has no audio device (set SDL_AUDIODRIVER to choose an output)";
}

} // namespace

bool Audio::OpenDevice() {
    State& s = S();
    if (s.open) return true;
    if (const std::string why = NoOutputReason(); !why.empty()) {
        if (!s.warned) Log::Warning("No sound: " + why);
        s.warned = true;
        return false;
    }
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0 ||
        Mix_OpenAudio(SampleRate * 2, MIX_DEFAULT_FORMAT, 2, 1024) != 0) {
        if (!s.warned)
            Log::Warning(std::string("No sound: the audio output cannot be opened (") + SDL_GetError() + ")");
        s.warned = true;
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return false;
    }
    // Reserving the first channel keeps it out of the search Mix_PlayChannel(-1) makes, leaving 15
    // for effects.
    Mix_AllocateChannels(16);
    Mix_ReserveChannels(1);
    // Must be set before the next two steps, since MakePlayable and StartMusic both test it. Music
    // requested while closed starts here.
    s.open = true;
    for (auto& [name, sound] : s.sounds)
        MakePlayable(sound);
    StartMusic();
    return true;
}

void Audio::CloseDevice() {
    State& s = S();
    if (!s.open) return;
    // Channels stop before the chunks they read are freed.
    Mix_HaltChannel(-1);
    for (auto& [name, sound] : s.sounds)
        FreeChunk(sound);
    Mix_CloseAudio();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    s.open = false;
}

bool Audio::IsDeviceOpen() {
    return S().open;
}

void Audio::Register(const std::string& name, std::vector<std::int16_t> samples) {
    Register(name, [samples = std::move(samples)]() mutable { return std::move(samples); });
}

void Audio::Register(const std::string& name, std::function<std::vector<std::int16_t>()> make) {
    Sound& sound = S().sounds[name];
    // Replacing the current music stops it before its chunk is freed; the new samples then start
    // from the beginning.
    if (S().open && S().music == name) Mix_HaltChannel(MusicChannel);
    FreeChunk(sound);
    sound.samples.clear();
    sound.make = std::move(make);
    MakePlayable(sound);
    if (S().music == name) StartMusic();
}

bool Audio::Has(std::string_view name) {
    return S().sounds.find(name) != S().sounds.end();
}

// May run the maker, even with no device. 11025 samples give 0.5 s.
float Audio::Duration(std::string_view name) {
    auto it = S().sounds.find(name);
    return it == S().sounds.end() ? 0.0f : static_cast<float>(Samples(it->second).size()) / SampleRate;
}

void Audio::Play(std::string_view name, float volume) {
    State& s = S();
    if (s.muted) return;
    Sound* sound = Find(name);
    if (!sound) return;
    // Recorded before the device is checked, so silent runs see the request too.
    s.requests.emplace_back(name);
    if (!s.open || !sound->chunk) return;
    // Returns -1 when no channel is free; the effect is then dropped.
    const int channel = Mix_PlayChannel(-1, sound->chunk, 0);
    if (channel >= 0) Mix_Volume(channel, MixVolume(volume));
}

// An unknown name leaves the current music alone. A known one is kept even while muted or closed,
// for SetMuted(false) or OpenDevice to start.
void Audio::PlayMusic(std::string_view name, float volume) {
    State& s = S();
    if (!Find(name)) return;
    s.music = std::string(name);
    s.musicVolume = volume;
    if (s.open) Mix_HaltChannel(MusicChannel);
    StartMusic();
}

void Audio::StopMusic() {
    S().music.clear();
    if (S().open) Mix_HaltChannel(MusicChannel);
}

void Audio::SetMuted(bool muted) {
    State& s = S();
    // Without this return, unmuting twice would restart the music. Muting keeps the music's name,
    // and unmuting plays it from its beginning.
    if (s.muted == muted) return;
    s.muted = muted;
    if (!s.open) return;
    if (muted) {
        Mix_HaltChannel(-1);
    } else {
        StartMusic();
    }
}

bool Audio::IsMuted() {
    return S().muted;
}

const std::vector<std::string>& Audio::Requests() {
    return S().requests;
}

std::string Audio::Music() {
    return S().music;
}

void Audio::ResetRecord() {
    S().requests.clear();
}

} // namespace engine
