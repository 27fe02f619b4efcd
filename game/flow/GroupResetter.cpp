/*
 * Collects a sub-tree's resettable components once and later resets them through handles.
 */
#include "game/flow/GroupResetter.h"

#include "platform/scene/GameObject.h"

void GroupResetter::Awake() {
    _resettables.clear();
    for (engine::Component* c : gameObject().GetComponentsInChildren<engine::Component>(false))
        if (dynamic_cast<IResettable*>(c)) _resettables.emplace_back(c);
}

void GroupResetter::Reset() {
    // A destroyed component's handle gives null, which the cast passes on as null.
    for (const auto& handle : _resettables)
        if (auto* resettable = dynamic_cast<IResettable*>(handle.Get())) resettable->Reset();
}
