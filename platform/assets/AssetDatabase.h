#pragma once
// AssetDatabase: loads designer files by path relative to its root folder (the game's assets/ folder,
// set once at start-up) and caches them by path, so every holder shares one read-only copy.
//
// File formats (JSON):
//
//   Object (prefab file = one object, the prefab's root):
//     {"name": "Enemy", "tag": "Enemy", "layer": 7, "active": true,
//      "position": [x, y, z], "rotation": [ex, ey, ez] (Euler degrees), "scale": [x, y, z],
//      "components": [{"type": "EnemyController", "enabled": true, "<field>": value, ...}],
//      "children": [object or prefab instance, ...]}
//     Every key is optional; name defaults to "GameObject", placement to identity.
//
//   Prefab instance (anywhere an object may appear):
//     {"prefab": "prefabs/enemy.json", "name": ..., "tag": ..., "layer": ..., "active": ...,
//      "position": ..., "rotation": ..., "scale": ...,
//      "overrides": {"<path inside the prefab, \"\" = its root>": {
//          "<ComponentType>": {"<field>": value, "enabled": bool},
//          "GameObject": {"name"/"tag"/"layer"/"active"/"position"/"rotation"/"scale": ...}}},
//      "children": [objects added under the instance root]}
//
//   Scene file: {"objects": [object or prefab instance, ...]} (the scene's root objects).
//
//   Data asset (a type with VisitFields, loaded with Load<T>): {"<field>": value, ...}.
//
// Comments (// and /* */) are allowed in every file.
//
// Field values: numbers, booleans, strings; [x, y(, z(, w))] for vectors; [r, g, b(, a)] (0..1) or
// "#RRGGBB" / "#RRGGBBAA" for colours; [ex, ey, ez] Euler degrees for quaternions; curves as
// {"keys": [[time, value, inTangent, outTangent], ...]} (a tangent may be "Infinity"/"-Infinity" for
// a step; [time, value] means flat tangents); enums by their EnumNames<E> name; arrays as JSON arrays;
// records as JSON objects; object/component references as {"ref": "Path/From/Root", "component":
// "TypeName"} or a plain path string (the component is then found by the field's type), null for none;
// asset references as a path relative to the assets folder, null for none. Reference paths start at
// the asset's root: in a prefab "" (or ".") is the root object and "Body/Gun" a descendant; in a scene
// the first name is one of the scene's root objects. Paths reach inside prefab instances too.
// Fields a file leaves out keep the component's constructor defaults.
//
// Every problem (missing or unreadable file, a folder or FIFO in place of a file, malformed JSON, a key
// twice in one object, a number beyond double or a float field beyond float, a value outside its
// field's range, unknown component type or field, value of the wrong kind, unknown enum name,
// unresolved reference, a prefab including itself) throws AssetError naming the file and the JSON
// path; nothing else leaves the loader. Object trees are checked when loaded; field values when
// instantiated. Limits: 128 levels of JSON nesting per file, 100 levels of objects counting nested
// prefab instances, 32 files loading files, 64 MB per file. Designer text echoed in a message is
// escaped and cut.
//
// Frame thread only. Loaded assets live while the cache or any holder keeps them.
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/assets/AssetError.h"
#include "platform/assets/Prefab.h"
#include "platform/scene/Fields.h"

namespace engine {

class AssetDatabase {
public:
    struct Impl; // internal

    explicit AssetDatabase(std::filesystem::path root = {});
    ~AssetDatabase();
    AssetDatabase(const AssetDatabase&) = delete;
    AssetDatabase& operator=(const AssetDatabase&) = delete;

    // The game's database (its root is set by the app at start-up).
    static AssetDatabase& Main();

    const std::filesystem::path& Root() const;
    // Changes the root folder and empties the cache.
    void SetRoot(std::filesystem::path root);

    // Paths are relative to the root, '/'-separated, and may not leave it.
    std::shared_ptr<Prefab> LoadPrefab(std::string_view path);
    std::shared_ptr<Prefab> LoadSceneFile(std::string_view path);
    template <class T> std::shared_ptr<T> Load(std::string_view path) {
        return std::static_pointer_cast<T>(LoadAsset(path, AssetTypeOf<T>()));
    }
    std::shared_ptr<void> LoadAsset(std::string_view path, const AssetType& type);

    // Parses JSON text as a prefab (or scene) named `name` in messages; not cached. Tests and tools.
    std::shared_ptr<Prefab> PrefabFromText(std::string name, std::string_view json);
    std::shared_ptr<Prefab> SceneFromText(std::string name, std::string_view json);
    // Parses JSON text as a data asset of type T named `name` in messages; not cached. Its asset
    // references load through this database. Tests, tools and fuzzing.
    template <class T> std::shared_ptr<T> FromText(std::string name, std::string_view json) {
        return std::static_pointer_cast<T>(AssetFromText(std::move(name), json, AssetTypeOf<T>()));
    }
    std::shared_ptr<void> AssetFromText(std::string name, std::string_view json, const AssetType& type);

    // Drops cached assets nobody else holds; Clear drops the whole cache.
    void UnloadUnused();
    void Clear();
    // Drops the cached prefab files only, so their next load reads the disk again while data assets
    // (materials, meshes, configuration) stay the ones already shared (live reload of a level).
    void ForgetPrefabs();
    std::size_t CachedCount() const;

    template <class T> static const AssetType& AssetTypeOf() {
        static const AssetType type{typeid(T), typeid(T).name(),
                                    +[]() -> std::shared_ptr<void> { return std::make_shared<T>(); },
                                    +[](void* a, FieldVisitor& v) { static_cast<T*>(a)->VisitFields(v); }};
        return type;
    }

private:
    std::shared_ptr<Impl> _impl;
};

} // namespace engine
