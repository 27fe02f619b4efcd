#pragma once
// GroupResetter: resets every IResettable component of its sub-tree. The list is collected once, when
// the component is created (its own object first, then active descendants depth-first) and is not
// refreshed: a descendant that was inactive at creation is never reset. Frame thread only.
#include <vector>

#include "game/flow/IResettable.h"
#include "platform/scene/Component.h"

class GroupResetter : public engine::Component {
public:
    void Awake() override;
    // Calls Reset() on each collected component, in collection order (skips destroyed ones).
    void Reset();
    std::size_t Count() const { return _resettables.size(); }

private:
    // Handles to the collected components (IResettable is reached by a cast on use).
    std::vector<engine::Handle<engine::Component>> _resettables;
};
