#pragma once
// GameEncryptionKeyInitializer: hands the store-encryption facility its 32-byte key once at start-up,
// before the first scene loads. The key is configuration: the environment variable the game named
// (engine::PrefsEncryption::SetKeyEnvironmentVariable) or the file prefs.key in the data folder, as 64
// hexadecimal digits. It is never a constant of the code and never logged. The game's own
// entries are not encrypted, so a missing key only disables the encrypted-entry calls.
#include <filesystem>

namespace TazuLabs::GameStateCheckpoint {

struct GameEncryptionKeyInitializer {
    // Reads the configured key and installs it. Returns true when a key was installed; false when
    // none is configured, or when the setting is malformed (an error naming the setting is logged).
    // Call once, on the frame thread, before the first scene loads.
    static bool Initialize(const std::filesystem::path& dataFolder);
};

} // namespace TazuLabs::GameStateCheckpoint
