/*
 * Runs Load or Save over the scene's saved components and reports each finished batch through a
 * flag and an event, held back until Start. Awake lets a centre continue only when it finds no
 * other.
 */
#include "library/serialization/SerializationCenter.h"

#include "platform/prefs/PlayerPrefs.h"
#include "platform/scene/Scene.h"

namespace TazuLabs::Serialization {

std::vector<ISerializableComponent*> SerializationCenter::GetAllSerializableComponents() const {
    return scene().FindObjectsOfType<ISerializableComponent>(true);
}

void SerializationCenter::LoadAll() {
    for (ISerializableComponent* c : GetAllSerializableComponents())
        c->Load();
    // Set before the event so that handlers already see IsLoadedAll() as true.
    _isLoadedAll = true;
    if (_isStartCalled) _loadAllEvent.Raise();
}

void SerializationCenter::SaveAll(bool updateStorage) {
    for (ISerializableComponent* c : GetAllSerializableComponents())
        c->Save(false);
    if (updateStorage) engine::PlayerPrefs::SaveInBackground(); // one write for all, off the frame
    _isSavedAll = true;
    if (_isStartCalled) _saveAllEvent.Raise();
}

void SerializationCenter::Awake() {
    for (SerializationCenter* other : scene().FindObjectsOfType<SerializationCenter>(true)) {
        if (other != this) {
            // Destroys the whole scene object, including its other components.
            scene().Destroy(&gameObject());
            return;
        }
    }
    Singleton<SerializationCenter>::Awake();
}

void SerializationCenter::Start() {
    if (_isLoadedAll) _loadAllEvent.Raise();
    if (_isSavedAll) _saveAllEvent.Raise();
    _isStartCalled = true;
}

} // namespace TazuLabs::Serialization
