#pragma once
// AvatarBones: the bone list of a character rig, so one rig's pose can be copied onto another bone by
// bone (a killed enemy's pose onto its ragdoll). The list is the hips followed by all of their
// descendants, depth first; Collect() builds it, and it is built on first use when the rig is made in
// code (the hips found by the name "Hips" when no hips are set). Frame thread only.
#include <vector>

#include "platform/scene/Component.h"
#include "platform/scene/Transform.h"

class AvatarBones : public engine::Component {
public:
    static constexpr const char* HipsName = "Hips";

    // The bones, collected first if the list is empty.
    const std::vector<engine::Handle<engine::Transform>>& Bones();
    // Empties the list and fills it with the hips and their descendants (depth first).
    void Collect();
    // Copies the local position and rotation of each bone of `other` onto the bone at the same index
    // here. Rigs with different bone counts copy the smaller count (said once per rig).
    void CopyFrom(AvatarBones& other);

    void VisitFields(engine::FieldVisitor& v) override;

private:
    engine::Transform* Hips();

    engine::Handle<engine::Transform> _hips;
    std::vector<engine::Handle<engine::Transform>> _bones;
    bool _reportedMismatch = false;
};
