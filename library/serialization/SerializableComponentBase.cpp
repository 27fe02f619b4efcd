/*
 * Wraps Serializer's load and save with state flags and events, holding events back until
 * SerializationStart. Both directions share one VisitPlayerPrefsValues list; the visitor's mode
 * decides whether fields are collected or applied.
 */
#include "library/serialization/SerializableComponentBase.h"

#include "library/serialization/Serializer.h"

namespace TazuLabs::Serialization {

void SerializableComponentBase::Load() {
    Serializer::Load(*this);
    // Skipped when Serializer::Load throws, as is the event.
    _isLoaded = true;
    if (_isStartCalled) _loadEvent.Raise();
}

void SerializableComponentBase::Save(bool updateStorage) {
    Serializer::Save(*this, updateStorage);
    _isSaved = true;
    if (_isStartCalled) _saveEvent.Raise();
}

SerializableStates SerializableComponentBase::GetSerializableStates() {
    SerializableStates states;
    auto visitor = PlayerPrefsValueVisitor::Collect(states);
    VisitPlayerPrefsValues(visitor);
    return states;
}

void SerializableComponentBase::SetSerializableStates(const SerializableStates& states) {
    auto visitor = PlayerPrefsValueVisitor::Apply(states);
    VisitPlayerPrefsValues(visitor);
}

void SerializableComponentBase::SerializationAwake() {
    if (_serializationSettings.LoadOnAwake()) Load();
}

void SerializableComponentBase::SerializationStart() {
    if (_isLoaded) _loadEvent.Raise();
    if (_isSaved) _saveEvent.Raise();
    // Set last: a Save made by a load handler above is then reported once, by the line before
    // this, not twice.
    _isStartCalled = true;
}

} // namespace TazuLabs::Serialization
