// Runs on the real SDL haptic subsystem; machines without a device (the usual test host) must behave
// the same apart from the rumble itself.
#include <gtest/gtest.h>

#include "platform/haptics/Haptics.h"

using namespace engine;

namespace {

// Haptics is static, so the fixture switches it on and clears the record before each test and
// shuts it down afterwards.
class HapticsTest : public testing::Test {
protected:
    HapticsTest() {
        Haptics::SetEnabled(true);
        Haptics::ResetRecord();
    }
    ~HapticsTest() override { Haptics::Shutdown(); }
};

TEST_F(HapticsTest, EveryPresetPlaysAndIsRecorded) {
    // Walks the enum's name table, so a preset added there is tested without changing this loop.
    for (const EnumEntry& e : EnumNames<HapticPreset>::entries) {
        const auto preset = static_cast<HapticPreset>(e.value);
        Haptics::Play(preset);
        const auto last = Haptics::LastPulse();
        ASSERT_TRUE(last) << e.name;
        EXPECT_EQ(last->kind, HapticPulse::Kind::Preset) << e.name;
        EXPECT_EQ(last->preset, preset) << e.name;
        EXPECT_GT(last->strength, 0) << e.name;
        EXPECT_LE(last->strength, 1) << e.name;
        EXPECT_GT(last->durationMs, 0) << e.name;
    }
    // One pulse is recorded for each preset.
    EXPECT_EQ(Haptics::PulseCount(), static_cast<int>(EnumNames<HapticPreset>::entries.size()));
}

TEST_F(HapticsTest, EmphasisPulseKeepsWhatWasAskedClampedTo0To1) {
    Haptics::PlayEmphasis(0.7f, 0.2f);
    auto last = Haptics::LastPulse();
    ASSERT_TRUE(last);
    EXPECT_EQ(last->kind, HapticPulse::Kind::Emphasis);
    EXPECT_FLOAT_EQ(last->amplitude, 0.7f);
    EXPECT_FLOAT_EQ(last->frequency, 0.2f);
    // Kept for the comparison below, because later pulses replace the last one.
    const int dullDuration = last->durationMs;
    // 3 is clamped down to 1 and -1 up to 0.
    Haptics::PlayEmphasis(3, -1);
    last = Haptics::LastPulse();
    EXPECT_FLOAT_EQ(last->amplitude, 1);
    EXPECT_FLOAT_EQ(last->frequency, 0);
    Haptics::PlayEmphasis(1, 1);
    EXPECT_LT(Haptics::LastPulse()->durationMs, dullDuration); // sharper is shorter
    EXPECT_EQ(Haptics::PulseCount(), 3);
}

// Requests made while switched off are dropped, not queued: the count stays at 1, and after
// switching on again MediumImpact makes it 2.
TEST_F(HapticsTest, SwitchedOffNothingPlaysUntilSwitchedOnAgain) {
    Haptics::Play(HapticPreset::LightImpact);
    Haptics::SetEnabled(false);
    EXPECT_FALSE(Haptics::IsEnabled());
    Haptics::Play(HapticPreset::HeavyImpact);
    Haptics::PlayEmphasis(1, 1);
    EXPECT_EQ(Haptics::PulseCount(), 1);
    EXPECT_EQ(Haptics::LastPulse()->preset, HapticPreset::LightImpact);
    Haptics::SetEnabled(true);
    Haptics::Play(HapticPreset::MediumImpact);
    EXPECT_EQ(Haptics::PulseCount(), 2);
    EXPECT_EQ(Haptics::LastPulse()->preset, HapticPreset::MediumImpact);
}

// The record doesn't depend on hardware, so the pulse counts are the same on hosts with and
// without a device.
TEST_F(HapticsTest, WorksWithOrWithoutADeviceAndAfterShutdown) {
    const bool device = Haptics::HasDevice(); // false on a machine without haptics; must not crash
    Haptics::Shutdown();
    Haptics::Shutdown(); // twice is harmless
    Haptics::Play(HapticPreset::Success);
    // Playing after Shutdown must still be recorded.
    EXPECT_EQ(Haptics::PulseCount(), 1);
    // Shutdown must not change the answer, whichever it was at the start.
    EXPECT_EQ(Haptics::HasDevice(), device);
}

} // namespace
