#pragma once
// Serializer: a saved component's record text and its place in the player-prefs store.
//
// Record text: for each entry in order, name "!" value ";" (no quoting: names and values never
// hold "!" or ";"). Reading splits at ";" (empty parts dropped), then each part at "!": the first
// piece is the name, the second the value, further pieces are ignored.
//
// Store operations (frame thread): the record lives as a text entry under the component's
// SerializationSettings().Key().
#include <string>
#include <string_view>

#include "library/serialization/ISerializableComponent.h"
#include "library/serialization/SerializableStates.h"

namespace TazuLabs::Serialization {

struct Serializer {
    // Suffix of the key under which Load keeps a copy of a record it could not read, so that the
    // component's next save does not destroy the only copy.
    static constexpr std::string_view UnreadableRecordSuffix = ".unreadable";

    // The record text of a map. Throws SerializationException when a name or value holds "!" or
    // ";" (such a record would not read back).
    static std::string GetSerializableStringFromStatesDictionary(const SerializableStates& statesDictinary);
    // The map of a record text. Throws FormatException for an entry without "!" or a name twice.
    static SerializableStates GetStateDictinaryFromSerializableString(std::string_view serializableString);

    // Validates the settings, writes the record under the key and, with updateStorage, asks the store
    // to write to disk now (its writer thread does, after the writes asked for before; the call does
    // not wait, see PlayerPrefs).
    static void Save(ISerializableComponent& component, bool updateStorage = true);
    // Validates the settings and reads the record under the key ("" when absent): a non-empty one
    // is read and passed to SetSerializableStates. A record that cannot be read throws (after being
    // copied under key + UnreadableRecordSuffix and logged); fields before the bad one in
    // declaration order may have been set.
    static void Load(ISerializableComponent& component);
};

} // namespace TazuLabs::Serialization
