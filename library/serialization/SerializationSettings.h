#pragma once
// SerializationSettings: the configuration a saved component holds (designer-set as the nested
// record "_serializationSettings"): the store key of its record and whether it loads when its scene
// object is created. Every saved component needs its own key; two that share one overwrite each
// other's record. Plain value type.
#include <string>

#include "platform/scene/Fields.h"

namespace TazuLabs::Serialization {

class SerializationSettings {
public:
    SerializationSettings() = default;
    explicit SerializationSettings(std::string key, bool loadOnAwake = true)
        : _key(std::move(key)), _loadOnAwake(loadOnAwake) {}

    const std::string& Key() const { return _key; }
    bool LoadOnAwake() const { return _loadOnAwake; }

    void VisitFields(engine::FieldVisitor& v) {
        v.Field("_key", _key);
        v.Field("_loadOnAwake", _loadOnAwake);
    }

private:
    std::string _key = "Undefined";
    bool _loadOnAwake = true;
};

} // namespace TazuLabs::Serialization
