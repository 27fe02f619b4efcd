#pragma once
// Marking fields as saved. A saved component lists its saved fields once, in declaration order,
// in VisitPlayerPrefsValues, each through TAZULABS_PLAYER_PREFS_VALUE:
//
//   void VisitPlayerPrefsValues(PlayerPrefsValueVisitor& v) override {
//       TAZULABS_PLAYER_PREFS_VALUE(v, _levelStartCount);
//       TAZULABS_PLAYER_PREFS_VALUE(v, _levelWinCount);
//   }
//
// The macro uses the field's declared name (underscore included) as its name in the record, so
// renaming a saved field changes the stored data, as with an attribute on the field. The optional
// PlayerPrefsValueAttribute (PreviousName) is accepted and not read when the game runs.
// A field may be of any kind SerializationUtils supports, or a std::vector of one.
// Frame thread only.
#include <string_view>
#include <vector>

#include "library/serialization/SerializableStates.h"
#include "library/serialization/SerializationUtils.h"

namespace TazuLabs::Serialization {

struct PlayerPrefsValueAttribute {
    std::string_view PreviousName;
};

class PlayerPrefsValueVisitor {
public:
    // Collects (name, value text) of every field into `out`.
    static PlayerPrefsValueVisitor Collect(SerializableStates& out) {
        return PlayerPrefsValueVisitor(&out, nullptr);
    }
    // Sets every field whose name is in `in` from its text; fields absent from `in` keep their value.
    static PlayerPrefsValueVisitor Apply(const SerializableStates& in) {
        return PlayerPrefsValueVisitor(nullptr, &in);
    }

    template <class T> void Field(std::string_view name, T& value, PlayerPrefsValueAttribute = {}) {
        if (_out) {
            if (!_out->TryAdd(std::string(name), SerializationUtils::FromObjectToString(value)))
                throw SerializationException("The saved field '" + std::string(name) + "' is listed twice");
        } else if (const std::string* text = _in->Find(name)) {
            value = SerializationUtils::FromStringToObject<T>(*text);
        }
    }
    template <class T>
    void Field(std::string_view name, std::vector<T>& values, PlayerPrefsValueAttribute = {}) {
        if (_out) {
            if (!_out->TryAdd(std::string(name), SerializationUtils::FromCollectionToString(values)))
                throw SerializationException("The saved field '" + std::string(name) + "' is listed twice");
        } else if (const std::string* text = _in->Find(name)) {
            values = SerializationUtils::FromStringToList<T>(*text);
        }
    }

private:
    PlayerPrefsValueVisitor(SerializableStates* out, const SerializableStates* in) : _out(out), _in(in) {}
    SerializableStates* _out;
    const SerializableStates* _in;
};

} // namespace TazuLabs::Serialization

#define TAZULABS_PLAYER_PREFS_VALUE(visitor, field, ...)                                                     \
    (visitor).Field(#field, field __VA_OPT__(, ) __VA_ARGS__)
