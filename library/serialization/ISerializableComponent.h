#pragma once
// ISerializableComponent: a component whose marked fields are saved as one record text under its
// settings' key in the player-prefs store. SerializableComponentBase implements every operation the
// standard way; components derive from it (beside engine::Component) and list their saved fields.
// Frame thread only.
#include "library/serialization/SerializableStates.h"
#include "library/serialization/SerializationSettings.h"
#include "platform/core/Event.h"

namespace TazuLabs::Serialization {

class ISerializableComponent {
public:
    virtual ~ISerializableComponent() = default;

    // Raised after a load / save, once the component has had its first frame (earlier ones are
    // reported on the first frame). Subscribe and unsubscribe through the event.
    virtual engine::Event<>& LoadEvent() = 0;
    virtual engine::Event<>& SaveEvent() = 0;
    virtual const Serialization::SerializationSettings& SerializationSettings() const = 0;
    virtual bool IsLoaded() const = 0;
    virtual bool IsSaved() const = 0;
    // Reads the record (FormatException / OverflowException / NotSupportedException on a record that
    // cannot be read: IsLoaded then stays false).
    virtual void Load() = 0;
    // Writes the record; with updateStorage the store is written to disk at once.
    virtual void Save(bool updateStorage = true) = 0;
    virtual SerializableStates GetSerializableStates() = 0;
    virtual void SetSerializableStates(const SerializableStates& states) = 0;
    // Runs before every store access.
    virtual void ValidateSerializationSettings() = 0;
    // Called by SerializationEventsCaller when the scene object is created / on its first frame.
    virtual void SerializationAwake() = 0;
    virtual void SerializationStart() = 0;
};

} // namespace TazuLabs::Serialization
