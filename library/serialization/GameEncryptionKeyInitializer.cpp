/*
 * Fetches the configured key into a local buffer, hands it to PrefsEncryption and reports the
 * outcome; a PrefsError ends as a log line and a false result.
 */
#include "library/serialization/GameEncryptionKeyInitializer.h"

#include <array>
#include <cstdint>

#include "platform/core/Log.h"
#include "platform/prefs/PlayerPrefs.h"

namespace TazuLabs::GameStateCheckpoint {

bool GameEncryptionKeyInitializer::Initialize(const std::filesystem::path& dataFolder) {
    std::array<std::uint8_t, engine::PrefsEncryption::KeySize> customKey{};
    bool installed = false;
    try {
        if (engine::PrefsEncryption::ReadConfiguredKey(dataFolder, customKey)) {
            engine::PrefsEncryption::SetCustomKey(customKey);
            installed = true;
        }
    } catch (const engine::PrefsError& e) {
        engine::Log::Error(e.what()); // names the setting, never the key
    }
    // Placed after the catch so that the buffer is cleared on the PrefsError path too.
    engine::PrefsEncryption::Wipe(customKey);
    return installed;
}

} // namespace TazuLabs::GameStateCheckpoint
