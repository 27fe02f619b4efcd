#pragma once
// WaitForLoading: a wait for an engine coroutine until saved components have loaded:
//
//   co_await WaitForLoading({&a, &b});   // until a and b are IsLoaded
//   co_await WaitForLoading();           // until the centre's IsLoadedAll
//
// Built with an empty list when the scene has no SerializationCenter, it throws
// MissingComponentException("Serialization Center Was Not Found"). A listed component that is
// destroyed meanwhile is no longer waited for. When nothing is left to wait for, the routine goes
// on at once; otherwise it resumes in the first later frame where the condition holds.
// Frame thread only.
#include <vector>

#include "library/serialization/ISerializableComponent.h"
#include "platform/scene/Coroutine.h"
#include "platform/scene/Object.h"

namespace engine {
class Component;
}

namespace TazuLabs::Serialization {

class SerializationCenter;

class WaitForLoading {
public:
    // Looks the centre up in the running scene (engine::Scene::Current()).
    explicit WaitForLoading(const std::vector<ISerializableComponent*>& waitForThem = {});

    // True while the routine must go on waiting.
    bool KeepWaiting() const;

    struct Awaiter : engine::detail::WaitAwaiter {
        bool ready = false;
        bool await_ready() const noexcept { return ready; }
    };
    Awaiter operator co_await() const;

private:
    std::vector<engine::Handle<engine::Component>> _waitForThem;
    engine::Handle<SerializationCenter> _center;
};

} // namespace TazuLabs::Serialization
