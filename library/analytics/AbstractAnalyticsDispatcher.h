#pragma once
// AbstractAnalyticsDispatcher<T>: base of the dispatchers. When the component is created it collects,
// once and for good, every component implementing the listener interface T on its own object and on
// the object's active descendants, in hierarchy order (own object first, then the children depth
// first). Listeners that appear or become active later are never called; a destroyed listener reads as
// absent and is skipped. Each listener is called in isolation: one that throws is logged (naming its
// object and the event) and the later listeners still receive the event. Frame thread only.
#include <exception>
#include <string>
#include <utility>
#include <vector>

#include "platform/core/Log.h"
#include "platform/scene/GameObject.h"

namespace TazuLabs::Analytics {

template <class T> class AbstractAnalyticsDispatcher : public engine::Component {
public:
    void Awake() override {
        _listeners.clear();
        gameObject().WalkDepthFirst(false, [this](const engine::GameObject& go) {
            for (const auto& c : go.Components())
                if (T* listener = dynamic_cast<T*>(c.get()); listener && !c->IsDestroying())
                    _listeners.emplace_back(engine::Handle<engine::Component>(c.get()), listener);
            return true;
        });
    }

    // The listeners found at creation that still exist, in call order.
    std::vector<T*> Listeners() const {
        std::vector<T*> out;
        for (const auto& [handle, listener] : _listeners)
            if (handle) out.push_back(listener);
        return out;
    }

protected:
    // Calls fn(listener) on every live listener, front to back, each in isolation.
    template <class F> void ForEachListener(const std::string& eventName, F&& fn) {
        for (const auto& [handle, listener] : _listeners) {
            engine::Component* owner = handle.Get();
            if (!owner) continue;
            try {
                fn(*listener);
            } catch (const std::exception& e) {
                engine::Log::Error("Analytics listener " + std::string(owner->TypeName()) + " on '" +
                                   owner->name() + "' failed on event " + eventName + ": " + e.what());
            } catch (...) {
                engine::Log::Error("Analytics listener " + std::string(owner->TypeName()) + " on '" +
                                   owner->name() + "' failed on event " + eventName);
            }
        }
    }

private:
    std::vector<std::pair<engine::Handle<engine::Component>, T*>> _listeners;
};

} // namespace TazuLabs::Analytics
