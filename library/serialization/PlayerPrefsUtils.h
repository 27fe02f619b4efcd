#pragma once
// Small player-prefs store utilities. Frame thread only.
#include <string_view>

namespace TazuLabs::GameStateCheckpoint {

struct PlayerPrefsUtils {
    // Moves the integer under oldKey to newKey as text: the number as a 64-bit float in round-trip
    // form "G17" (an integer gives its plain digits, e.g. "42"). Nothing happens when oldKey holds no
    // integer or holds -1 (which counts as absent and stays where it is).
    static void ConvertIntToDoubleString(std::string_view oldKey, std::string_view newKey);
};

} // namespace TazuLabs::GameStateCheckpoint
