/*
 * Suspends a coroutine until the listed components, or with no list the scene's serialization
 * centre, report that loading is done; handles are kept instead of pointers so that objects may be
 * destroyed during the wait.
 */
#include "library/serialization/WaitForLoading.h"

#include "library/serialization/SerializationCenter.h"
#include "library/serialization/SerializationException.h"
#include "platform/scene/Component.h"

namespace TazuLabs::Serialization {

WaitForLoading::WaitForLoading(const std::vector<ISerializableComponent*>& waitForThem) {
    for (ISerializableComponent* c : waitForThem)
        if (auto* component = dynamic_cast<engine::Component*>(c)) _waitForThem.emplace_back(component);
    _center = engine::Handle<SerializationCenter>(SerializationCenter::Instance());
    if (waitForThem.empty() && !_center)
        throw MissingComponentException("Serialization Center Was Not Found");
}

bool WaitForLoading::KeepWaiting() const {
    if (_waitForThem.empty()) {
        const SerializationCenter* center = _center.Get();
        return !center || !center->IsLoadedAll();
    }
    // A destroyed component's handle gives null, which the cast passes on, so it is skipped.
    for (const auto& handle : _waitForThem)
        if (auto* c = dynamic_cast<ISerializableComponent*>(handle.Get()); c && !c->IsLoaded()) return true;
    return false;
}

WaitForLoading::Awaiter WaitForLoading::operator co_await() const {
    // The predicate owns a copy, so it does not depend on this object's lifetime.
    Awaiter awaiter{engine::WaitWhile([copy = *this] { return copy.KeepWaiting(); })};
    awaiter.ready = !KeepWaiting();
    return awaiter;
}

} // namespace TazuLabs::Serialization
