/*
 * Rewrites a stored integer as decimal text under another key.
 */
#include "library/serialization/PlayerPrefsUtils.h"

#include <cstdio>

#include "platform/prefs/PlayerPrefs.h"

namespace TazuLabs::GameStateCheckpoint {

void PlayerPrefsUtils::ConvertIntToDoubleString(std::string_view oldKey, std::string_view newKey) {
    const int value = engine::PlayerPrefs::GetInt(oldKey, -1);
    if (value == -1) return;
    char text[40];
    std::snprintf(text, sizeof text, "%.17g", static_cast<double>(value));
    // Deleting first lets both keys be the same; the reverse order would erase the new text.
    engine::PlayerPrefs::DeleteKey(oldKey);
    engine::PlayerPrefs::SetString(newKey, text);
}

} // namespace TazuLabs::GameStateCheckpoint
