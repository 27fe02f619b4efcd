#pragma once
// LevelLoader: keeps the one level instance of the scene under a container object. Frame thread only.
#include "platform/assets/Prefab.h"
#include "platform/scene/Component.h"
#include "platform/scene/Transform.h"

class LevelLoader : public engine::Component {
public:
    // Builds a copy of the template under the container (the template's local placement, then the
    // local position at the origin) and returns its root transform (valid this frame); null when
    // there is no template or no container.
    engine::Transform* LoadLevel(const engine::Prefab* levelPrefab);
    // Destroys the current level instance: absent at once with everything in it, removed at the end
    // of the frame (until then its objects still take memory beside the new level's).
    void UnloadCurrentLevel();

    engine::Transform* LevelContainer() const { return _levelContainer.Get(); }
    void VisitFields(engine::FieldVisitor& v) override { v.Field("_levelContainer", _levelContainer); }

private:
    engine::Handle<engine::Transform> _levelContainer;
};
