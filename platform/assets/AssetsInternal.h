#pragma once
// Internal to platform/assets: the parsed form of object-tree files. Never included by public headers
// (it carries nlohmann-json).
#include <nlohmann/json.hpp>

#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/assets/AssetDatabase.h"
#include "platform/assets/Prefab.h"
#include "platform/core/Math.h"
#include "platform/scene/ComponentRegistry.h"

namespace engine {

namespace assets {

using Json = nlohmann::json;

// Limits that keep a hostile or broken file from exhausting the stack or memory: JSON nesting (objects
// and arrays) per file, object-tree depth across nested prefab instances, and file size.
inline constexpr int MaxJsonDepth = 128;
inline constexpr int MaxObjectDepth = 100;
inline constexpr std::uintmax_t MaxFileBytes = 64u << 20;
inline constexpr std::size_t MaxPathLength = 1024;

// The JSON paths of one parsed file, kept as a tree of steps (each names its parent) and turned into
// text only for a message, so a node costs the same at any depth. Keys point into the file's
// document, which never changes after parsing.
class PathArena {
public:
    using Id = std::uint32_t;
    static constexpr Id Root = 0; // the document itself: ""

    PathArena() { _steps.push_back(Step{Root, {}, 0, false}); }
    Id Key(Id parent, std::string_view key) { return Add(Step{parent, key, 0, false}); }
    Id Index(Id parent, std::size_t index) { return Add(Step{parent, {}, index, true}); }
    std::string Text(Id id) const;

private:
    struct Step {
        Id parent;
        std::string_view key;
        std::size_t index;
        bool isIndex;
    };
    Id Add(const Step& s) {
        _steps.push_back(s);
        return static_cast<Id>(_steps.size() - 1);
    }
    std::deque<Step> _steps;
};

// Object properties a file may set (absent ones keep what the object already has).
struct ObjectProps {
    std::optional<std::string> name, tag;
    std::optional<int> layer;
    std::optional<bool> active;
    std::optional<Vector3> position, scale;
    std::optional<Quaternion> rotation;
};

// A component of an object, or one component's block inside an override.
struct ComponentNode {
    const ComponentTypeInfo* type = nullptr;
    const Json* fields = nullptr; // the JSON object holding the field values
    std::optional<bool> enabled;
    PathArena::Id path = PathArena::Root; // JSON path of `fields`
};

struct OverrideNode {
    std::string target;                   // object path inside the instance ("" = its root)
    PathArena::Id path = PathArena::Root; // JSON path of the override block
    std::optional<ObjectProps> props;
    std::vector<ComponentNode> components;
};

struct ObjectNode {
    PathArena::Id path = PathArena::Root; // JSON path of this object
    ObjectProps props;
    std::vector<ComponentNode> components;
    std::vector<ObjectNode> children;
    std::shared_ptr<Prefab> prefab; // set for a prefab instance
    std::vector<OverrideNode> overrides;
};

// Names of the component-block keys that are not fields.
inline constexpr std::string_view TypeKey = "type";
inline constexpr std::string_view EnabledKey = "enabled";

// Text of a JSON path step ("name" after a dot, or ["odd key"] when not a plain identifier).
std::string KeyStep(std::string_view parentPath, std::string_view key);
std::string IndexStep(std::string_view parentPath, std::size_t index);
// "a string", "a number", ... for messages (designer text quoted and cut, see Quote).
std::string Describe(const Json& j);
// Designer text for a message: control characters escaped, cut after `limit` bytes with the full
// length said, so a value can neither flood the log nor forge a line of it. No quotes added.
std::string Quote(std::string_view text, std::size_t limit = 80);
// Parses a whole file as JSON (comments allowed), refusing nesting deeper than MaxJsonDepth and keys
// that appear twice in one object. Throws AssetError naming `file` (and the JSON path where known).
Json ParseJson(const std::string& file, std::string_view text);

} // namespace assets

struct AssetDatabase::Impl {
    std::filesystem::path root;
    std::unordered_map<std::string, std::shared_ptr<Prefab>> prefabs;
    std::unordered_map<std::string, std::shared_ptr<Prefab>> scenes;
    struct DataEntry {
        std::type_index type;
        std::shared_ptr<void> asset;
    };
    std::unordered_map<std::string, DataEntry> data;
    std::vector<std::string> loading; // files being parsed (finds prefabs that include themselves)

    // Normalised cache key of a relative path; throws when it is empty, absolute or leaves the root.
    std::string Key(std::string_view path, std::string_view fromFile, std::string_view fromPath) const;
    std::string ReadFile(const std::string& key) const;
    std::shared_ptr<Prefab> LoadTree(std::string_view path, bool scene, std::string_view fromFile,
                                     std::string_view fromPath, const std::shared_ptr<Impl>& self);
    std::shared_ptr<Prefab> ParseTree(std::string name, std::string_view text, bool scene,
                                      const std::shared_ptr<Impl>& self);
    std::shared_ptr<Prefab> ParseTreeUnguarded(std::string name, std::string_view text, bool scene,
                                               const std::shared_ptr<Impl>& self);
    std::shared_ptr<void> ParseData(const std::string& name, std::string_view text, const AssetType& type,
                                    const std::shared_ptr<Impl>& self);
    std::shared_ptr<void> LoadData(std::string_view path, const AssetType& type, std::string_view fromFile,
                                   std::string_view fromPath, const std::shared_ptr<Impl>& self);
};

struct Prefab::Impl {
    std::string path;
    bool isScene = false;
    assets::Json document;
    assets::PathArena paths; // of document
    std::vector<assets::ObjectNode> roots;
    std::string rootName;
    std::weak_ptr<AssetDatabase::Impl> db; // for the asset references of its fields
};

} // namespace engine
