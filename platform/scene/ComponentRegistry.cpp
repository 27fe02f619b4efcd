/*
 * Keeps one program-wide table of component types that can be searched by registered name or by
 * C++ type. Add appends an entry and indexes it in both maps, and the lookups go through those
 * maps into the shared list. The first registration wins, and entries are never removed.
 */
#include "platform/scene/ComponentRegistry.h"

#include <algorithm>
#include <deque>
#include <unordered_map>

#include "platform/core/Log.h"

namespace engine {

namespace {
struct Tables {
    std::deque<ComponentTypeInfo> types; // stable addresses for Find()
    std::unordered_map<std::string, std::size_t> byName;
    std::unordered_map<std::type_index, std::size_t> byType;
};
Tables& Get() {
    // Built on first use, so registrations that run during static initialization find it ready.
    static Tables tables;
    return tables;
}
} // namespace

void ComponentRegistry::Add(ComponentTypeInfo info) {
    Tables& t = Get();
    // Repeating a type is harmless and silent under the same name; a different name is only warned
    // about and ignored.
    if (auto it = t.byType.find(info.type); it != t.byType.end()) {
        if (t.types[it->second].name != info.name)
            Log::Warning("Component type registered twice under different names: " +
                         t.types[it->second].name + " and " + info.name);
        return;
    }
    if (t.byName.contains(info.name)) {
        Log::Error("Two component types registered under one name: " + info.name);
        return;
    }
    // Both maps must store the size before the push, as that is the new entry's index: with five
    // types present, the sixth gets 5. The move comes last because info's name and type are still
    // read here.
    t.byName.emplace(info.name, t.types.size());
    t.byType.emplace(info.type, t.types.size());
    t.types.push_back(std::move(info));
}

const ComponentTypeInfo* ComponentRegistry::Find(std::string_view name) {
    Tables& t = Get();
    auto it = t.byName.find(std::string(name));
    return it == t.byName.end() ? nullptr : &t.types[it->second];
}

const ComponentTypeInfo* ComponentRegistry::Find(std::type_index type) {
    Tables& t = Get();
    auto it = t.byType.find(type);
    return it == t.byType.end() ? nullptr : &t.types[it->second];
}

std::vector<std::string> ComponentRegistry::Names() {
    std::vector<std::string> names;
    for (const auto& info : Get().types)
        names.push_back(info.name);
    std::sort(names.begin(), names.end());
    return names;
}

} // namespace engine
