#pragma once
// SerializableComponentBase: the standard implementation of ISerializableComponent, shared by every
// saved component. It is not a component itself, so a saved component derives from it beside its
// component base (engine::Component or Singleton<T>):
//
//   class CutSceneController : public engine::Component, public SerializableComponentBase {
//       void VisitPlayerPrefsValues(PlayerPrefsValueVisitor& v) override {
//           TAZULABS_PLAYER_PREFS_VALUE(v, _isShown);
//       }
//       void VisitFields(engine::FieldVisitor& v) override {
//           v.Field("_serializationSettings", _serializationSettings);
//       }
//       bool _isShown = false;
//   };
//
// and a SerializationEventsCaller on the same object drives SerializationAwake/SerializationStart.
// Frame thread only.
#include "library/serialization/ISerializableComponent.h"
#include "library/serialization/PlayerPrefsValue.h"

namespace TazuLabs::Serialization {

class SerializableComponentBase : public ISerializableComponent {
public:
    engine::Event<>& LoadEvent() override { return _loadEvent; }
    engine::Event<>& SaveEvent() override { return _saveEvent; }
    const Serialization::SerializationSettings& SerializationSettings() const override {
        return _serializationSettings;
    }
    bool IsLoaded() const override { return _isLoaded; }
    bool IsSaved() const override { return _isSaved; }

    // Serializer::Load(*this); IsLoaded = true; LoadEvent when started.
    void Load() override;
    // Serializer::Save(*this, updateStorage); IsSaved = true; SaveEvent when started.
    void Save(bool updateStorage = true) override;
    SerializableStates GetSerializableStates() override;
    void SetSerializableStates(const SerializableStates& states) override;
    void ValidateSerializationSettings() override {}
    // Loads when the settings say LoadOnAwake.
    void SerializationAwake() override;
    // Reports a load or save that happened before the first frame, then events fire at once.
    void SerializationStart() override;

protected:
    // The settings type under a name that the inherited SerializationSettings() accessor does not
    // hide in derived classes: `SerializableComponentBase(Settings("MyKey"))`.
    using Settings = TazuLabs::Serialization::SerializationSettings;

    SerializableComponentBase() = default;
    explicit SerializableComponentBase(Serialization::SerializationSettings settings)
        : _serializationSettings(std::move(settings)) {}

    // Lists the saved fields in declaration order (see PlayerPrefsValue.h).
    virtual void VisitPlayerPrefsValues(PlayerPrefsValueVisitor& visitor) = 0;

    Serialization::SerializationSettings _serializationSettings;
    bool _isStartCalled = false;

private:
    engine::Event<> _loadEvent;
    engine::Event<> _saveEvent;
    bool _isLoaded = false;
    bool _isSaved = false;
};

} // namespace TazuLabs::Serialization
