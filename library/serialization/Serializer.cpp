/*
 * Turns a component's named states into one text record and back, and moves that record between
 * the component and the player prefs. Save validates, encodes, then stores; Load validates,
 * fetches, decodes, then hands the map to the component. Separators are not escaped, so the
 * encoder refuses text that holds one and the decoder can split without looking for quoting.
 * Nothing is kept between calls.
 */
#include "library/serialization/Serializer.h"

#include "library/serialization/SerializationException.h"
#include "library/serialization/SerializationUtils.h"
#include "platform/prefs/PlayerPrefs.h"

namespace TazuLabs::Serialization {
namespace {

bool HasSeparator(std::string_view text) {
    return text.find_first_of("!;") != std::string_view::npos;
}

// Rethrows the error being handled with the record's key in front of its message.
[[noreturn]] void RethrowWithKey(const std::string& prefix) {
    // Call this only from inside a catch block: the bare throw picks up the exception being
    // handled. Both types are rebuilt as themselves, so outer handlers still match; another type
    // would pass through unchanged.
    try {
        throw;
    } catch (const FormatException& e) {
        throw FormatException(prefix + e.what());
    } catch (const OverflowException& e) {
        throw OverflowException(prefix + e.what());
    }
}

} // namespace

std::string Serializer::GetSerializableStringFromStatesDictionary(const SerializableStates& statesDictinary) {
    std::string out;
    for (const auto& [name, value] : statesDictinary) {
        const std::string text = SerializationUtils::FromObjectToString(value);
        // The throw discards the whole text, so one bad entry means Save stores nothing.
        if (HasSeparator(name) || HasSeparator(text))
            throw SerializationException("The saved field '" + name + "' cannot be written: its " +
                                         (HasSeparator(name) ? "name" : "value '" + text + "'") +
                                         " holds '!' or ';', which would break the record");
        out += name;
        out += SerializationUtils::KeySeparator;
        out += text;
        out += SerializationUtils::EndingSeparator;
    }
    return out;
}

SerializableStates Serializer::GetStateDictinaryFromSerializableString(std::string_view serializableString) {
    SerializableStates states;
    std::size_t start = 0;
    while (start < serializableString.size()) {
        std::size_t end = serializableString.find(SerializationUtils::EndingSeparator, start);
        // The last entry may lack its ';': "a!1;b!2" yields both. start then becomes size + 1,
        // which ends the loop.
        if (end == std::string_view::npos) end = serializableString.size();
        const std::string_view part = serializableString.substr(start, end - start);
        start = end + 1;
        if (part.empty()) continue;
        const std::size_t bang = part.find(SerializationUtils::KeySeparator);
        if (bang == std::string_view::npos)
            throw FormatException("The saved record entry '" + std::string(part) +
                                  "' has no '!' between field name and value");
        const std::string_view rest = part.substr(bang + 1);
        std::string name(part.substr(0, bang));
        // Without a second '!' find gives npos and substr keeps all of rest. "hp!5!x" stores "5"
        // for hp, and "hp!" stores an empty value.
        if (!states.TryAdd(name, std::string(rest.substr(0, rest.find(SerializationUtils::KeySeparator)))))
            throw FormatException("The saved record names the field '" + name + "' twice");
    }
    return states;
}

void Serializer::Save(ISerializableComponent& component, bool updateStorage) {
    component.ValidateSerializationSettings();
    const std::string record = GetSerializableStringFromStatesDictionary(component.GetSerializableStates());
    engine::PlayerPrefs::SetString(component.SerializationSettings().Key(), record);
    // The write starts now on the store's writer thread, after every write asked for before it; the
    // frame does not wait for the disk (a win saves several records in its frame).
    if (updateStorage) engine::PlayerPrefs::SaveInBackground();
}

void Serializer::Load(ISerializableComponent& component) {
    component.ValidateSerializationSettings();
    const std::string& key = component.SerializationSettings().Key();
    const std::string record = engine::PlayerPrefs::GetString(key, "");
    // A component with no states also saves as an empty record, so SetSerializableStates is not
    // called for it either.
    if (record.empty()) return;
    try {
        // Decoding and the component's own setter both run inside the try, so a format or overflow
        // error from either one leads to the backup copy.
        component.SetSerializableStates(GetStateDictinaryFromSerializableString(record));
    } catch (const std::exception& e) {
        if (!dynamic_cast<const FormatException*>(&e) && !dynamic_cast<const OverflowException*>(&e)) throw;
        const std::string backup = key + std::string(UnreadableRecordSuffix);
        engine::PlayerPrefs::SetString(backup, record);
        engine::PlayerPrefs::Save();
        RethrowWithKey("The saved record under the key '" + key + "' cannot be read (a copy is kept under '" +
                       backup + "'): ");
    }
}

} // namespace TazuLabs::Serialization
