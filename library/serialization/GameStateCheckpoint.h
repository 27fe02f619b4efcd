#pragma once
// GameStateCheckpoint: a designer-prepared list of player-prefs entries written into the store when
// a scene starts (a JSON data asset, e.g. assets/checkpoints/default.json):
//
//   {"isActive": true, "alwaysLoadOnAwake": false,
//    "playerPrefsSnapshot": [{"Name": "CurrentLevel:\t3", "Key": "CurrentLevel", "Type": "Int", "Value":
//    "3"}]}
//
// Fields left out keep their defaults. Plain data, read-only once loaded; any thread.
#include <array>
#include <cstdint>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "platform/scene/Fields.h"

namespace TazuLabs::GameStateCheckpoint {

enum class PrefType : std::int32_t { String = 0, Int = 1, Float = 2 };

} // namespace TazuLabs::GameStateCheckpoint

template <> struct engine::EnumNames<TazuLabs::GameStateCheckpoint::PrefType> {
    static constexpr std::array entries{engine::EnumEntry{0, "String"}, engine::EnumEntry{1, "Int"},
                                        engine::EnumEntry{2, "Float"}};
};

namespace TazuLabs::GameStateCheckpoint {

struct PlayerPrefItem {
    std::string Name; // display label only ("<Key>:\t<Value>")
    std::string Key;  // store key
    PrefType Type = PrefType::String;
    std::string Value; // the value as text

    void VisitFields(engine::FieldVisitor& v) {
        v.Field("Name", Name);
        v.Field("Key", Key);
        v.Field("Type", Type);
        v.Field("Value", Value);
    }
};

struct GameStateCheckpoint {
    bool isActive = true;                            // the loader does nothing when false
    bool alwaysLoadOnAwake = true;                   // write the entries every time, not only the first time
    std::vector<PlayerPrefItem> playerPrefsSnapshot; // written in list order

    void VisitFields(engine::FieldVisitor& v) {
        v.Field("isActive", isActive);
        v.Field("alwaysLoadOnAwake", alwaysLoadOnAwake);
        v.Field("playerPrefsSnapshot", playerPrefsSnapshot);
    }
};

// A checkpoint text that cannot be used; the message names the source, the JSON path and the fault.
class CheckpointFormatError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Reads a checkpoint from JSON text; `sourceName` names it in messages. Throws CheckpointFormatError
// for malformed JSON, an unknown field, a value of the wrong kind or an unknown PrefType name.
GameStateCheckpoint ReadGameStateCheckpoint(std::string_view json, std::string_view sourceName);
// Reads a checkpoint file (CheckpointFormatError also when it cannot be read).
GameStateCheckpoint LoadGameStateCheckpoint(const std::filesystem::path& file);

} // namespace TazuLabs::GameStateCheckpoint
