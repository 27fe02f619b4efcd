// Sound requests by name, the mute switch, and real playing through SDL2_mixer's dummy output.
#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/audio/Audio.h"
#include "platform/core/Log.h"

using namespace engine;

namespace {

// A sawtooth that repeats after 50 samples: i % 50 - 25 runs from -25 to 24, so values run from
// -10000 to 9600 and fit 16 bits. The count must not be negative.
std::vector<std::int16_t> Beep(int samples) {
    std::vector<std::int16_t> out(static_cast<std::size_t>(samples));
    for (int i = 0; i < samples; ++i)
        out[static_cast<std::size_t>(i)] = static_cast<std::int16_t>((i % 50 - 25) * 400);
    return out;
}

// Audio keeps its state in statics, so the record is cleared at both ends and muting is set
// explicitly.
TEST(Audio, RequestsAreRecordedByNameMutedOnesAreNotAndUnknownNamesAreReportedOnce) {
    Audio::ResetRecord();
    Audio::SetMuted(false);
    // A tenth of SampleRate in samples lasts 0.1 seconds, as the duration check expects.
    Audio::Register("beep", Beep(Audio::SampleRate / 10));
    EXPECT_TRUE(Audio::Has("beep"));
    EXPECT_NEAR(Audio::Duration("beep"), 0.1f, 1e-4f);
    Audio::Play("beep");
    Audio::Play("beep", 0.3f);
    LogCapture log;
    Audio::Play("nothing-here");
    Audio::Play("nothing-here");
    EXPECT_EQ(log.Count(LogLevel::Error), 1u);
    EXPECT_TRUE(log.HasFragment(LogLevel::Error, "'nothing-here'"));
    Audio::SetMuted(true);
    Audio::Play("beep");
    // Five plays, two entries: neither the unknown name nor the muted request is recorded.
    EXPECT_EQ(Audio::Requests(), (std::vector<std::string>{"beep", "beep"}));
    Audio::SetMuted(false);
    Audio::PlayMusic("beep", 0.2f);
    EXPECT_EQ(Audio::Music(), "beep");
    Audio::StopMusic();
    EXPECT_EQ(Audio::Music(), "");
    Audio::ResetRecord();
}

// The counter shows when the maker runs: not on registering or playing without an output, but once
// on the first Duration call, whose result the second call reuses.
TEST(Audio, ASoundGivenByItsMakerIsMadeOnlyWhenFirstNeeded) {
    Audio::ResetRecord();
    Audio::SetMuted(false);
    int made = 0;
    Audio::Register("made", [&made] {
        ++made;
        return Beep(Audio::SampleRate / 4);
    });
    Audio::Play("made"); // no output: asked for, never heard
    EXPECT_EQ(made, 0);
    EXPECT_EQ(Audio::Requests(), (std::vector<std::string>{"made"}));
    EXPECT_NEAR(Audio::Duration("made"), 0.25f, 1e-4f);
    EXPECT_NEAR(Audio::Duration("made"), 0.25f, 1e-4f);
    EXPECT_EQ(made, 1);
    Audio::ResetRecord();
}

TEST(Audio, ARealOutputPlaysEffectsAndMusicAndCloses) {
    ::setenv("SDL_AUDIODRIVER", "dummy", 1); // SDL's silent output: the mixer runs for real
    // Registered before the device opens, while "late" is added afterwards, so both orders are
    // covered.
    Audio::Register("beep", Beep(Audio::SampleRate / 20));
    ASSERT_TRUE(Audio::OpenDevice());
    EXPECT_TRUE(Audio::IsDeviceOpen());
    Audio::Register("late", Beep(200)); // registered while open: playable at once
    Audio::PlayMusic("beep", 0.25f);
    for (int i = 0; i < 20; ++i)
        Audio::Play(i % 2 ? "beep" : "late"); // more than the channels: extra ones are dropped
    // Toggles muting while music and effects are active, to show that the open mixer copes with
    // it.
    Audio::SetMuted(true);
    Audio::SetMuted(false);
    Audio::CloseDevice();
    EXPECT_FALSE(Audio::IsDeviceOpen());
    Audio::Play("beep"); // closed again: recorded, silent
    // Checks the newest entry only, as the loop above has filled the record too.
    EXPECT_EQ(Audio::Requests().back(), "beep");
    Audio::StopMusic();
    Audio::ResetRecord();
    ::unsetenv("SDL_AUDIODRIVER");
}

} // namespace
