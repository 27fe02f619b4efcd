#pragma once
// Component types known by name, for assets and tools. Each type registers once (usually from a
// static registrar in its .cpp, or an explicit RegisterXxxComponents() call of its module):
//   engine::ComponentRegistry::Register<GameManager>("GameManager");
// Registration happens before the first scene loads; lookups are frame-thread only.
#include <functional>
#include <string>
#include <string_view>
#include <typeindex>
#include <vector>

namespace engine {

class Component;
class GameObject;

struct ComponentTypeInfo {
    std::string name;
    std::type_index type;
    Component& (*add)(GameObject& target); // AddComponent<T>() on the target
};

class ComponentRegistry {
public:
    template <class T> static void Register(std::string name);
    // Null when unknown.
    static const ComponentTypeInfo* Find(std::string_view name);
    static const ComponentTypeInfo* Find(std::type_index type);
    static std::vector<std::string> Names();

private:
    static void Add(ComponentTypeInfo info);
};

} // namespace engine

#include "platform/scene/GameObject.h"

namespace engine {
template <class T> void ComponentRegistry::Register(std::string name) {
    Add(ComponentTypeInfo{std::move(name), typeid(T),
                          +[](GameObject& go) -> Component& { return go.AddComponent<T>(); }});
}
} // namespace engine
