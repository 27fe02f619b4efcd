/*
 * Copies a checkpoint's entries into the player-prefs store as the scene object wakes. Awake wraps
 * LoadFromCheckpoint and turns exceptions into a log line; LoadFromCheckpoint decides whether to
 * apply the list and sends each entry through DeserializeSinglePref, which converts the text by
 * its type. A flag kept in the same store remembers across runs that a list was applied.
 */
#include "library/serialization/GameStateCheckpointLoader.h"

#include <exception>

#include "library/serialization/SerializationException.h"
#include "library/serialization/SerializationUtils.h"
#include "platform/core/Log.h"
#include "platform/prefs/PlayerPrefs.h"
#include "platform/scene/GameObject.h"

namespace TazuLabs::GameStateCheckpoint {

using engine::PlayerPrefs;
using Serialization::SerializationUtils;

void GameStateCheckpointLoader::Awake() {
    try {
        LoadFromCheckpoint();
    } catch (const std::exception& e) {
        // Entries stored before the exception stay there; nothing is rolled back.
        engine::Log::Error("The checkpoint " +
                           (_checkpointSO.path.empty() ? "" : "'" + _checkpointSO.path + "' ") + "of '" +
                           gameObject().Name() + "' was not applied completely: " + e.what());
    }
}

void GameStateCheckpointLoader::LoadFromCheckpoint() {
    const GameStateCheckpoint* checkpoint = _checkpointSO.Get();
    if (!checkpoint) {
        engine::Log::Error("GameStateCheckpointLoader on '" + gameObject().Name() +
                           "' has no checkpoint asset");
        return;
    }
    if (!checkpoint->isActive) return;
    // A missing flag reads as 0, meaning not yet applied. It is read before the next check so that
    // LoadedOnce() is right even when the entries are skipped.
    _loadedOnce = PlayerPrefs::GetInt(CheckpointLoadedOnceKey, 0) == 1;
    if (_loadedOnce && !checkpoint->alwaysLoadOnAwake) return;
    for (const PlayerPrefItem& item : checkpoint->playerPrefsSnapshot)
        DeserializeSinglePref(item);
    // Reached only when every entry succeeded; after a throw the flag stays as it was, so a first
    // attempt that failed is repeated from the first entry next time.
    _loadedOnce = true;
    PlayerPrefs::SetInt(CheckpointLoadedOnceKey, 1);
    PlayerPrefs::Save();
}

void GameStateCheckpointLoader::DeserializeSinglePref(const PlayerPrefItem& prefItem) {
    switch (prefItem.Type) {
    case PrefType::String:
        PlayerPrefs::SetString(prefItem.Key, prefItem.Value);
        break;
    case PrefType::Int: {
        std::int32_t value = 0;
        try {
            // Parsing comes before the store call, so bad text leaves the key's old value in
            // place.
            value = SerializationUtils::ParseInteger<std::int32_t>(prefItem.Value);
        } catch (const Serialization::FormatException& e) {
            // Rethrown as the same type with the entry's key added, so callers can still tell bad
            // format from overflow.
            throw Serialization::FormatException("Checkpoint entry '" + prefItem.Key + "': " + e.what());
        } catch (const Serialization::OverflowException& e) {
            throw Serialization::OverflowException("Checkpoint entry '" + prefItem.Key + "': " + e.what());
        }
        PlayerPrefs::SetInt(prefItem.Key, value);
        break;
    }
    case PrefType::Float: {
        float value = 0;
        if (!SerializationUtils::TryParseFloat(prefItem.Value, value))
            throw Serialization::FormatException("Checkpoint entry '" + prefItem.Key + "': '" +
                                                 prefItem.Value + "' is not a valid float");
        PlayerPrefs::SetFloat(prefItem.Key, value);
        break;
    }
    default:
        // The JSON reader admits only the three names, so this catches items built in code with
        // another number.
        throw Serialization::FormatException("Checkpoint entry '" + prefItem.Key + "' has an unknown type " +
                                             std::to_string(static_cast<int>(prefItem.Type)));
    }
    engine::Log::Info(prefItem.Key + " : " + prefItem.Value);
}

} // namespace TazuLabs::GameStateCheckpoint
