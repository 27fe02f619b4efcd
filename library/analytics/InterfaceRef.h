#pragma once
// InterfaceRef<I>: a designer reference (by object path, like any component reference) to the first
// component on the named object that implements the interface I, for components of the library that
// must reach game components they cannot name (the game's session controller, its level manager).
// Reads as absent once the target is destroyed. Frame thread only.
#include "platform/scene/Fields.h"
#include "platform/scene/GameObject.h"

namespace TazuLabs::Analytics {

template <class I> class InterfaceRef {
public:
    InterfaceRef() = default;
    explicit InterfaceRef(I* target) : _target(dynamic_cast<engine::Component*>(target)) {}

    I* Get() const { return dynamic_cast<I*>(_target.Get()); }
    explicit operator bool() const { return Get() != nullptr; }
    engine::Component* Component() const { return _target.Get(); }

    void Visit(engine::FieldVisitor& v, std::string_view name) {
        engine::ObjectId id = _target.Id();
        v.Reference(name, id, Type());
        _target = engine::Handle<engine::Component>(
            dynamic_cast<engine::Component*>(engine::detail::ResolveObject(id)));
    }

private:
    static const engine::ReferenceType& Type() {
        static const engine::ReferenceType type{typeid(I).name(),
                                                +[](engine::GameObject& go) -> engine::Object* {
                                                    return dynamic_cast<engine::Component*>(
                                                        go.GetComponent<I>());
                                                },
                                                +[](engine::Object* candidate) -> engine::Object* {
                                                    return dynamic_cast<I*>(candidate) ? candidate : nullptr;
                                                }};
        return type;
    }
    engine::Handle<engine::Component> _target;
};

// The first active component of the current scene implementing I, or null.
template <class I> I* FindInterface(const engine::Scene& scene) {
    return scene.FindObjectOfType<I>();
}

} // namespace TazuLabs::Analytics
