/*
 * Pairs two rigs purely by list position: CopyFrom asks both sides for Bones(), which resolves the
 * hips and gathers their descendants on demand, then walks the part both lists share. Bone names
 * are not compared, so both hierarchies need the same child order. A filled list is not refreshed
 * by itself; after a change to the hierarchy, Collect() has to be called again.
 */
#include "game/player/AvatarBones.h"

#include <algorithm>
#include <string>

#include "library/utilities/TransformExtension.h"
#include "platform/core/Log.h"
#include "platform/scene/GameObject.h"

engine::Transform* AvatarBones::Hips() {
    if (!_hips) {
        // A rig built in code has no hips until it is built: look them up by name.
        engine::Transform* found = nullptr;
        // The callback returns true only while nothing has been found, so the first match in
        // depth-first order is the one meant to be kept.
        gameObject().WalkDepthFirst(true, [&](const engine::GameObject& go) {
            if (go.Name() == HipsName) found = &const_cast<engine::GameObject&>(go).transform();
            return found == nullptr;
        });
        _hips = engine::Handle<engine::Transform>(found);
    }
    return _hips.Get();
}

void AvatarBones::Collect() {
    _bones.clear();
    engine::Transform* hips = Hips();
    // The list stays empty here, so the next Bones() call searches and logs again.
    if (!hips) {
        engine::Log::Error("AvatarBones on '" + name() + "' finds no hips bone");
        return;
    }
    _bones.emplace_back(hips);
    for (engine::Transform* bone : TransformExtension::GetChildrenRecursively(*hips))
        _bones.emplace_back(bone);
}

const std::vector<engine::Handle<engine::Transform>>& AvatarBones::Bones() {
    if (_bones.empty()) Collect();
    return _bones;
}

void AvatarBones::CopyFrom(AvatarBones& other) {
    const auto& mine = Bones();
    const auto& theirs = other.Bones();
    // With 20 bones here and 18 there, indexes 0 to 17 are copied and the last two keep their
    // pose.
    const std::size_t count = std::min(mine.size(), theirs.size());
    if (mine.size() != theirs.size() && !_reportedMismatch) {
        engine::Log::Warning("AvatarBones on '" + name() + "' has " + std::to_string(mine.size()) +
                             " bones and the rig of '" + other.name() + "' has " +
                             std::to_string(theirs.size()) + ": only the first " + std::to_string(count) +
                             " are copied");
        _reportedMismatch = true;
    }
    for (std::size_t i = 0; i < count; ++i) {
        engine::Transform* to = mine[i].Get();
        const engine::Transform* from = theirs[i].Get();
        // A bone that is gone is skipped in place, so later indexes still pair up.
        if (!to || !from) continue;
        to->SetLocalPosition(from->LocalPosition());
        to->SetLocalRotation(from->LocalRotation());
    }
}

void AvatarBones::VisitFields(engine::FieldVisitor& v) {
    v.Field("_hips", _hips);
    v.Field("_bones", _bones);
}
