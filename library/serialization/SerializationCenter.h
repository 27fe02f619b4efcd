#pragma once
// SerializationCenter: the scene-wide service that loads or saves every saved component at once
// (whole-game reloads and saves; the game's own components do not call it). One per scene: a
// second centre destroys its own scene object when it is created, the first keeps its flags and
// events. The engine has one scene at a time, so there is no survival across scene loads to mark.
// Reach it through SerializationCenter::Instance(). Frame thread only.
#include <vector>

#include "library/serialization/ISerializableComponent.h"
#include "library/services/Singleton.h"
#include "platform/core/Event.h"

namespace TazuLabs::Serialization {

class SerializationCenter : public Singleton<SerializationCenter> {
public:
    bool IsLoadedAll() const { return _isLoadedAll; }
    bool IsSavedAll() const { return _isSavedAll; }
    // Raised after LoadAll / SaveAll once the centre has had its first frame (earlier ones are
    // reported on the first frame).
    engine::Event<>& LoadAllEvent() { return _loadAllEvent; }
    engine::Event<>& SaveAllEvent() { return _saveAllEvent; }

    // Every saved component of the scene, including those on inactive objects, in the scene's order.
    std::vector<ISerializableComponent*> GetAllSerializableComponents() const;
    // Load() on each of them (an error of one propagates and stops the walk).
    void LoadAll();
    // Save(false) on each, then one write of the store to disk asked for when updateStorage.
    void SaveAll(bool updateStorage = true);

    void Awake() override;
    void Start() override;

private:
    engine::Event<> _loadAllEvent;
    engine::Event<> _saveAllEvent;
    bool _isLoadedAll = false;
    bool _isSavedAll = false;
    bool _isStartCalled = false;
};

} // namespace TazuLabs::Serialization
