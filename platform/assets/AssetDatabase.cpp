/*
 * Turns JSON files under the assets folder into cached prefabs, scenes and data assets. A load
 * normalises the path into a key, looks in the cache, checks the stack of files now loading for
 * cycles and depth, then reads, parses and caches the result. Prefab instances re-enter the same
 * load from inside the tree parser, so nested files share the caches and the stack. Failures leave
 * as AssetError, gaining the referencing file and path at each level they pass. Trees built from
 * text skip the cache for themselves, but the prefabs they instance go through it.
 */
#include "platform/assets/AssetDatabase.h"

#include <algorithm>
#include <cmath>

#include "platform/assets/AssetsInternal.h"
#include "platform/assets/JsonFieldReader.h"
#include "platform/core/RegularFile.h"
#include "platform/core/TypeName.h"

namespace engine {

using namespace assets;

// ---------------------------------------------------------------- AssetError, Prefab

namespace {
// An empty JSON path drops its separator too: "a.json: problem" against "a.json: objects:
// problem".
std::string ComposeMessage(const std::string& file, const std::string& path, const std::string& problem) {
    return file + ": " + (path.empty() ? "" : path + ": ") + problem;
}
} // namespace

// The base class is initialised first, so the message is composed from the parameters before the
// members move them away.
AssetError::AssetError(std::string file, std::string jsonPath, std::string problem)
    : std::runtime_error(ComposeMessage(file, jsonPath, problem)), _file(std::move(file)),
      _jsonPath(std::move(jsonPath)), _problem(std::move(problem)) {}

Prefab::Prefab(std::unique_ptr<Impl> impl) : _impl(std::move(impl)) {}
Prefab::~Prefab() = default;
const std::string& Prefab::Path() const {
    return _impl->path;
}
bool Prefab::IsScene() const {
    return _impl->isScene;
}
const std::string& Prefab::RootName() const {
    return _impl->rootName;
}

// ---------------------------------------------------------------- parsing object trees

namespace {

// These lists only feed error texts. Which keys are accepted is decided in Object, Instance and
// Prop, so a new key has to be added in both places.
const char* const ObjectKeys = "name, tag, layer, active, position, rotation, scale, components, children";
const char* const InstanceKeys =
    "prefab, name, tag, layer, active, position, rotation, scale, overrides, children";
const char* const PropKeys = "name, tag, layer, active, position, rotation, scale";

// Recursive reader that turns one file's JSON into ObjectNodes. Component nodes keep pointers into
// that JSON instead of copies, so the document must stay in place, unchanged, for as long as the
// nodes are used.
class TreeParser {
public:
    using Id = PathArena::Id;

    TreeParser(Prefab::Impl& file, AssetDatabase::Impl& db, const std::shared_ptr<AssetDatabase::Impl>& self)
        : _file(file), _paths(file.paths), _db(db), _self(self) {}

    // A "prefab" key alone decides that the object is an instance, and from then on the instance's
    // key set applies: "components" is rejected there, for example.
    ObjectNode Object(const Json& j, Id path) {
        if (!j.is_object()) Fail(path, "expected an object, got " + Describe(j));
        if (j.contains("prefab")) return Instance(j, path);
        ObjectNode node;
        node.path = path;
        for (auto it = j.begin(); it != j.end(); ++it) {
            // Prop takes the keys shared by plain objects and instances; only what it declines
            // reaches the structural keys below.
            if (Prop(it.key(), *it, path, node.props)) continue;
            if (it.key() == "components") {
                const Id at = _paths.Key(path, it.key());
                Array(*it, at);
                for (std::size_t i = 0; i < it->size(); ++i)
                    node.components.push_back(Component((*it)[i], _paths.Index(at, i)));
            } else if (it.key() == "children") {
                Children(*it, _paths.Key(path, it.key()), node);
            } else {
                Fail(_paths.Key(path, it.key()),
                     "unknown key '" + Quote(it.key()) + "' in an object; expected " + ObjectKeys);
            }
        }
        // Only plain objects get a default name. An instance without one leaves it unset, which
        // lets NodeRootName fall back to the prefab's own root name.
        if (!node.props.name) node.props.name = "GameObject";
        return node;
    }

    // The path is carried as an id and turned into text only here, when there is an error to
    // report.
    [[noreturn]] void Fail(Id path, std::string problem) const {
        throw AssetError(_file.path, _paths.Text(path), std::move(problem));
    }

private:
    // Reads an object that stands for another prefab. Its own properties and extra children stay
    // on this node beside the shared prefab, which is not modified.
    ObjectNode Instance(const Json& j, Id path) {
        ObjectNode node;
        node.path = path;
        for (auto it = j.begin(); it != j.end(); ++it) {
            if (Prop(it.key(), *it, path, node.props)) continue;
            if (it.key() == "prefab") {
                const Id at = _paths.Key(path, it.key());
                if (!it->is_string()) Fail(at, "expected a prefab path (a string), got " + Describe(*it));
                // Re-enters the database load with this file and JSON path as the referrer. That
                // makes an instance cycle show up on the loading stack and lets errors inside the
                // prefab say who asked for it. The false argument means the target is parsed as a
                // prefab, not a scene.
                node.prefab = _db.LoadTree(it->get_ref<const std::string&>(), false, _file.path,
                                           _paths.Text(at), _self);
            } else if (it.key() == "children") {
                Children(*it, _paths.Key(path, it.key()), node);
            } else if (it.key() != "overrides") {
                Fail(_paths.Key(path, it.key()),
                     "unknown key '" + Quote(it.key()) + "' in a prefab instance; expected " + InstanceKeys);
            }
        }
        // The loop lets "overrides" through without reading it; it is read here, when the prefab
        // has been loaded whatever the order of the keys.
        if (auto it = j.find("overrides"); it != j.end()) Overrides(*it, _paths.Key(path, it.key()), node);
        return node;
    }

    // Reads two nested maps, target path and then component type. For example {"Body":
    // {"GameObject": {"layer": 3}}} yields one node with target "Body" and layer 3 in its props.
    // The target is only stored; it is not looked up in the prefab here.
    void Overrides(const Json& j, Id path, ObjectNode& node) {
        if (!j.is_object())
            Fail(path,
                 "expected an object {\"<path in the prefab>\": {\"<ComponentType>\": {fields}}}, got " +
                     Describe(j));
        for (auto it = j.begin(); it != j.end(); ++it) {
            OverrideNode o;
            o.target = it.key();
            o.path = _paths.Key(path, it.key());
            if (!it->is_object())
                Fail(o.path, "expected an object {\"<ComponentType>\": {fields}}, got " + Describe(*it));
            for (auto c = it->begin(); c != it->end(); ++c) {
                const Id at = _paths.Key(o.path, c.key());
                if (!c->is_object()) Fail(at, "expected an object of values, got " + Describe(*c));
                // "GameObject" is a reserved name for the object's own properties, so it must be
                // handled before the registry lookup, which is for component types.
                if (c.key() == "GameObject") {
                    // Engaged even for an empty object, in which case the props exist but none of
                    // them is set.
                    o.props.emplace();
                    for (auto p = c->begin(); p != c->end(); ++p)
                        if (!Prop(p.key(), *p, at, *o.props))
                            Fail(_paths.Key(at, p.key()),
                                 "unknown object property '" + Quote(p.key()) + "'; expected " + PropKeys);
                    continue;
                }
                ComponentNode comp;
                comp.type = ComponentRegistry::Find(c.key());
                if (!comp.type) Fail(at, "unknown component type '" + Quote(c.key()) + "'");
                // Points at the value inside the parsed document; the field values themselves are
                // not checked at this stage.
                comp.fields = &*c;
                comp.path = at;
                comp.enabled = Enabled(*c, at);
                o.components.push_back(std::move(comp));
            }
            node.overrides.push_back(std::move(o));
        }
    }

    // Checks only the type and the enabled flag. The node's fields point at the whole component
    // object, so a reader of them also meets those two keys.
    ComponentNode Component(const Json& j, Id path) {
        if (!j.is_object())
            Fail(path, "expected a component {\"type\": \"TypeName\", ...}, got " + Describe(j));
        auto type = j.find(TypeKey);
        if (type == j.end()) Fail(path, "the component has no \"type\"");
        if (!type->is_string())
            Fail(_paths.Key(path, type.key()), "expected a component type name, got " + Describe(*type));
        ComponentNode node;
        node.type = ComponentRegistry::Find(type->get_ref<const std::string&>());
        if (!node.type)
            Fail(_paths.Key(path, type.key()),
                 "unknown component type '" + Quote(type->get_ref<const std::string&>()) + "'");
        node.fields = &j;
        node.path = path;
        node.enabled = Enabled(j, path);
        return node;
    }

    // Three outcomes: true, false, or nullopt when the key is absent, so that an override which
    // says nothing about it can be told from one that disables. A null value counts as present and
    // fails.
    std::optional<bool> Enabled(const Json& j, Id path) {
        auto it = j.find(EnabledKey);
        if (it == j.end()) return std::nullopt;
        if (!it->is_boolean())
            Fail(_paths.Key(path, it.key()), "expected true or false, got " + Describe(*it));
        return it->get<bool>();
    }

    // Calls back into Object for each element, so children may themselves be prefab instances, and
    // their order in the array is kept.
    void Children(const Json& j, Id path, ObjectNode& node) {
        Array(j, path);
        for (std::size_t i = 0; i < j.size(); ++i)
            node.children.push_back(Object(j[i], _paths.Index(path, i)));
    }

    void Array(const Json& j, Id path) {
        if (!j.is_array()) Fail(path, "expected an array, got " + Describe(j));
    }

    // Requires exactly three numbers. The finite check comes after the conversion to float,
    // because 1e39 is a valid JSON number yet becomes infinite as a float.
    Vector3 Numbers3(const Json& j, Id path, const char* expected) {
        if (!j.is_array() || j.size() != 3 ||
            !std::all_of(j.begin(), j.end(), [](const Json& e) { return e.is_number(); }))
            Fail(path, std::string("expected ") + expected + ", got " + Describe(j));
        float v[3];
        for (std::size_t i = 0; i < 3; ++i)
            if (!std::isfinite(v[i] = j[i].get<float>()))
                Fail(path, std::string("expected ") + expected + " as finite numbers, element " +
                               std::to_string(i) + " is " + Describe(j[i]));
        return Vector3(v[0], v[1], v[2]);
    }

    // An object property of the object at `parent`; false when key is not one.
    bool Prop(const std::string& key, const Json& j, Id parent, ObjectProps& props) {
        // A lambda, so that no path is requested when the key turns out not to be an object
        // property.
        auto at = [&] { return _paths.Key(parent, key); };
        if (key == "name" || key == "tag") {
            if (!j.is_string()) Fail(at(), "expected a string, got " + Describe(j));
            (key == "name" ? props.name : props.tag) = j.get<std::string>();
        } else if (key == "layer") {
            // The range is tested on a 64-bit value: 4294967296 would wrap to 0 in a 32-bit int
            // and pass. A number written as 3.0 is refused, since it is not stored as an integer.
            if (!j.is_number_integer() || j.get<std::int64_t>() < 0 || j.get<std::int64_t>() > 31)
                Fail(at(), "expected a layer number 0..31, got " + Describe(j));
            props.layer = j.get<int>();
        } else if (key == "active") {
            if (!j.is_boolean()) Fail(at(), "expected true or false, got " + Describe(j));
            props.active = j.get<bool>();
        } else if (key == "position") {
            props.position = Numbers3(j, at(), "[x, y, z]");
        } else if (key == "scale") {
            props.scale = Numbers3(j, at(), "[x, y, z]");
        } else if (key == "rotation") {
            props.rotation = Euler(Numbers3(j, at(), "[x, y, z] Euler angles in degrees"));
        } else {
            // Nothing in props has changed at this point, so the caller is free to try the key as
            // something else.
            return false;
        }
        return true;
    }

    Prefab::Impl& _file;
    PathArena& _paths;
    AssetDatabase::Impl& _db;
    const std::shared_ptr<AssetDatabase::Impl>& _self;
};

// The node's own name wins, then the root name of the prefab it instances. That name was worked
// out the same way when the prefab was parsed, so a chain of unnamed instances ends at the
// innermost name.
std::string NodeRootName(const ObjectNode& node) {
    if (node.props.name) return *node.props.name;
    return node.prefab ? node.prefab->RootName() : std::string("GameObject");
}

} // namespace

// ---------------------------------------------------------------- database internals

std::string AssetDatabase::Impl::Key(std::string_view path, std::string_view fromFile,
                                     std::string_view fromPath) const {
    // Blames the referencing file and JSON path when there is one; for a direct load there is no
    // referrer, so the requested path itself takes the file's place.
    auto fail = [&](const std::string& problem) -> AssetError {
        if (fromFile.empty()) return AssetError(Quote(path), "", problem);
        return AssetError(std::string(fromFile), std::string(fromPath), "'" + Quote(path) + "': " + problem);
    };
    if (path.empty()) throw fail("empty asset path");
    if (path.size() > MaxPathLength)
        throw fail("asset paths are at most " + std::to_string(MaxPathLength) + " characters");
    // The cast matters where char is signed: UTF-8 bytes from 0x80 up would be negative there and
    // count as control characters.
    if (std::any_of(path.begin(), path.end(), [](char c) { return static_cast<unsigned char>(c) < 0x20; }))
        throw fail("asset paths may not hold control characters");
    const std::filesystem::path p(path);
    // The root name test adds what is_absolute misses on Windows: "C:a.json" is relative to a
    // drive's current folder, yet names a drive.
    if (p.is_absolute() || p.has_root_name()) throw fail("asset paths are relative to the assets folder");
    // Gives different spellings of a path one cache key: "./a.json" and "ui/../a.json" both become
    // "a.json". It works on the text alone, without touching the disk.
    std::string key = p.lexically_normal().generic_string();
    // Has to follow the normalising, which moves any leftover parent steps to the front:
    // "a/../../b" becomes "../b" and is refused, while a name such as "..b" passes.
    if (key == ".." || key.rfind("../", 0) == 0) throw fail("the path leaves the assets folder");
    return key;
}

std::string AssetDatabase::Impl::ReadFile(const std::string& key) const {
    if (root.empty()) throw AssetError(key, "", "the assets folder is not set");
    const std::filesystem::path file = root / key;
    auto fail = [&](const std::string& problem) {
        return AssetError(key, "", problem + " (assets folder " + root.string() + ")");
    };
    // Only regular files, opened without blocking: a FIFO under the assets folder cannot hang the game.
    RegularFileRead read = ReadRegularFile(file, MaxFileBytes);
    // A missing file gets a fixed wording; any other failure passes on the reader's own
    // description.
    if (!read.ok) throw fail(read.missing ? "file not found in the assets folder" : read.problem);
    // The explicit move is needed because a member of a local variable is not moved implicitly on
    // return.
    return std::move(read.bytes);
}

namespace {
// Adds where a file was referenced from to an error raised while loading it.
AssetError Referenced(const AssetError& e, std::string_view fromFile, std::string_view fromPath) {
    // File and JSON path keep pointing at the actual mistake; only the problem text grows. Through
    // several levels the references pile up, innermost first.
    return AssetError(e.File(), e.JsonPath(),
                      e.Problem() + " (referenced from " + std::string(fromFile) + ": " +
                          std::string(fromPath) + ")");
}

// A referenced file that cannot be read is the referencing file's mistake: name that file and path.
std::string ReadReferenced(const AssetDatabase::Impl& db, const std::string& key, std::string_view fromFile,
                           std::string_view fromPath) {
    try {
        return db.ReadFile(key);
    } catch (const AssetError& e) {
        // Without a referrer the original error already names the file that was asked for.
        if (fromFile.empty()) throw;
        throw AssetError(std::string(fromFile), std::string(fromPath), "'" + key + "': " + e.Problem());
    }
}

// Pops the stack on return and on exceptions alike. Create it straight after the push: without it,
// a failed load would leave its key behind and the next attempt would be reported as a cycle.
struct LoadingGuard {
    std::vector<std::string>& stack;
    ~LoadingGuard() { stack.pop_back(); }
};

// Files loading files (prefab instances, asset fields) recurse; a chain this long is a mistake.
constexpr std::size_t MaxNestedFiles = 32;

void CheckNesting(const std::vector<std::string>& loading, std::string_view fromFile,
                  std::string_view fromPath) {
    // Called before the new key is pushed, so the size counts the files already open: with 31 of
    // them one more may load, with 32 the next is refused.
    if (loading.size() < MaxNestedFiles) return;
    throw AssetError(std::string(fromFile), std::string(fromPath),
                     "files referencing files nest more than " + std::to_string(MaxNestedFiles) + " deep (" +
                         loading.front() + " -> ... -> " + loading.back() + ")");
}

// Runs a parse or load step of `file`: whatever else it raises becomes an AssetError naming the file,
// so callers need to catch only that.
template <class F> auto AsAssetError(const std::string& file, F&& step) {
    try {
        return step();
    } catch (const AssetError&) {
        // Must be the first handler: AssetError is itself a std::exception, so the last one would
        // otherwise wrap it and lose its JSON path.
        throw;
    } catch (const std::bad_alloc&) {
        throw AssetError(file, "", "not enough memory to load it");
    } catch (const std::exception& e) {
        throw AssetError(file, "", "cannot be loaded: " + Quote(e.what()));
    }
}
} // namespace

std::shared_ptr<Prefab> AssetDatabase::Impl::LoadTree(std::string_view path, bool scene,
                                                      std::string_view fromFile, std::string_view fromPath,
                                                      const std::shared_ptr<Impl>& self) {
    const std::string key = Key(path, fromFile, fromPath);
    // Prefabs and scenes are cached apart, since the same file is parsed by different rules for
    // each. A key may therefore be present in both.
    auto& cache = scene ? scenes : prefabs;
    if (auto it = cache.find(key); it != cache.end()) return it->second;
    // A file is cached only once it is complete, so one still loading misses the cache and is
    // caught here. If a.json instances b.json, which instances a.json, the message reads "a.json
    // -> b.json -> a.json".
    if (std::find(loading.begin(), loading.end(), key) != loading.end()) {
        std::string chain;
        for (const auto& k : loading)
            chain += k + " -> ";
        throw AssetError(std::string(fromFile), std::string(fromPath),
                         "prefab '" + key + "' includes itself (" + chain + key + ")");
    }
    CheckNesting(loading, fromFile, fromPath);
    loading.push_back(key);
    LoadingGuard guard{loading};
    // Stays outside the try below: a read failure already names the referrer, and Referenced would
    // add it a second time.
    const std::string text = ReadReferenced(*this, key, fromFile, fromPath);
    std::shared_ptr<Prefab> prefab;
    try {
        prefab = ParseTree(key, text, scene, self);
    } catch (const AssetError& e) {
        if (fromFile.empty()) throw;
        throw Referenced(e, fromFile, fromPath);
    }
    // Reached only on success, so a failed file is read again at the next request.
    cache.emplace(key, prefab);
    return prefab;
}

std::shared_ptr<Prefab> AssetDatabase::Impl::ParseTree(std::string name, std::string_view text, bool scene,
                                                       const std::shared_ptr<Impl>& self) {
    // A copy, because the lambda moves name away while the error handlers still need it.
    const std::string file = name;
    return AsAssetError(file, [&] { return ParseTreeUnguarded(std::move(name), text, scene, self); });
}

std::shared_ptr<Prefab> AssetDatabase::Impl::ParseTreeUnguarded(std::string name, std::string_view text,
                                                                bool scene,
                                                                const std::shared_ptr<Impl>& self) {
    // Allocated on the heap before parsing, so that the nodes' pointers into the document stay
    // valid when ownership later passes to the Prefab: only the pointer moves.
    auto impl = std::make_unique<Prefab::Impl>();
    impl->path = std::move(name);
    impl->isScene = scene;
    impl->db = self;
    impl->document = ParseJson(impl->path, text);
    TreeParser parser(*impl, *this, self);
    const Json& doc = impl->document;
    if (scene) {
        if (!doc.is_object())
            parser.Fail(PathArena::Root, "expected a scene {\"objects\": [...]}, got " + Describe(doc));
        // Unknown keys are reported before a missing "objects", so a misspelt key is named
        // directly.
        for (auto it = doc.begin(); it != doc.end(); ++it)
            if (it.key() != "objects")
                parser.Fail(impl->paths.Key(PathArena::Root, it.key()),
                            "unknown key '" + Quote(it.key()) + "' in a scene; expected objects");
        auto objects = doc.find("objects");
        // An empty array is accepted and gives a scene without roots.
        if (objects == doc.end() || !objects->is_array())
            throw AssetError(impl->path, "objects", "expected the array of root objects");
        const PathArena::Id objectsPath = impl->paths.Key(PathArena::Root, objects.key());
        for (std::size_t i = 0; i < objects->size(); ++i)
            impl->roots.push_back(parser.Object((*objects)[i], impl->paths.Index(objectsPath, i)));
    } else {
        impl->roots.push_back(parser.Object(doc, PathArena::Root));
    }
    // A scene takes the name of its first root object; with no roots the name is left as it was.
    if (!impl->roots.empty()) impl->rootName = NodeRootName(impl->roots.front());
    return std::make_shared<Prefab>(std::move(impl));
}

std::shared_ptr<void> AssetDatabase::Impl::ParseData(const std::string& name, std::string_view text,
                                                     const AssetType& type,
                                                     const std::shared_ptr<Impl>& self) {
    return AsAssetError(name, [&] {
        // This document lives only until the lambda returns. A tree's document is kept in its
        // Prefab instead, because the nodes point into it.
        const Json doc = ParseJson(name, text);
        std::shared_ptr<void> asset = type.create();
        JsonFieldReader reader(self);
        // The asset is type-erased, so create and visit must come from the same AssetType: visit
        // receives the bare pointer and has nothing to check it against.
        reader.Read(doc, name, {}, nullptr, DemangledTypeName(type.typeName), {},
                    [&](FieldVisitor& v) { type.visit(asset.get(), v); });
        return asset;
    });
}

std::shared_ptr<void> AssetDatabase::Impl::LoadData(std::string_view path, const AssetType& type,
                                                    std::string_view fromFile, std::string_view fromPath,
                                                    const std::shared_ptr<Impl>& self) {
    const std::string key = Key(path, fromFile, fromPath);
    const std::string typeName = DemangledTypeName(type.typeName);
    // A cached file is tied to the type it was first loaded as. Asking for another type is an
    // error rather than a second parse, until the entry leaves the cache.
    if (auto it = data.find(key); it != data.end()) {
        if (it->second.type == type.type) return it->second.asset;
        AssetError e(key, "", "already loaded as another asset type, not as " + typeName);
        if (fromFile.empty()) throw e;
        throw Referenced(e, fromFile, fromPath);
    }
    // The stack is shared with LoadTree, so a cycle that runs through both kinds of file is
    // noticed too.
    if (std::find(loading.begin(), loading.end(), key) != loading.end())
        throw AssetError(std::string(fromFile), std::string(fromPath),
                         "asset '" + key + "' refers to itself");
    CheckNesting(loading, fromFile, fromPath);
    loading.push_back(key);
    LoadingGuard guard{loading};
    const std::string text = ReadReferenced(*this, key, fromFile, fromPath);
    std::shared_ptr<void> asset;
    try {
        asset = ParseData(key, text, type, self);
    } catch (const AssetError& e) {
        if (fromFile.empty()) throw;
        throw Referenced(e, fromFile, fromPath);
    }
    // The type is stored beside the pointer because a shared_ptr<void> cannot tell it later.
    data.emplace(key, DataEntry{type.type, asset});
    return asset;
}

// ---------------------------------------------------------------- AssetDatabase

AssetDatabase::AssetDatabase(std::filesystem::path root) : _impl(std::make_shared<Impl>()) {
    _impl->root = std::move(root);
}

AssetDatabase::~AssetDatabase() = default;

// Built at the first call and shared by later ones.
AssetDatabase& AssetDatabase::Main() {
    static AssetDatabase db;
    return db;
}

const std::filesystem::path& AssetDatabase::Root() const {
    return _impl->root;
}

// Keys are relative to the root, so without the Clear an old key would keep returning the asset
// from the previous folder.
void AssetDatabase::SetRoot(std::filesystem::path root) {
    _impl->root = std::move(root);
    Clear();
}

std::shared_ptr<Prefab> AssetDatabase::LoadPrefab(std::string_view path) {
    // Empty referrer arguments mark a direct load, so errors name the requested file and get no
    // "referenced from" note.
    return _impl->LoadTree(path, false, {}, {}, _impl);
}

std::shared_ptr<Prefab> AssetDatabase::LoadSceneFile(std::string_view path) {
    return _impl->LoadTree(path, true, {}, {}, _impl);
}

std::shared_ptr<void> AssetDatabase::LoadAsset(std::string_view path, const AssetType& type) {
    return _impl->LoadData(path, type, {}, {}, _impl);
}

// The name serves as the prefab's path and in error messages. It is neither normalised nor cached,
// so each call parses anew and the caller's pointer is the only one handed out.
std::shared_ptr<Prefab> AssetDatabase::PrefabFromText(std::string name, std::string_view json) {
    return _impl->ParseTree(std::move(name), json, false, _impl);
}

std::shared_ptr<Prefab> AssetDatabase::SceneFromText(std::string name, std::string_view json) {
    return _impl->ParseTree(std::move(name), json, true, _impl);
}

std::shared_ptr<void> AssetDatabase::AssetFromText(std::string name, std::string_view json,
                                                   const AssetType& type) {
    return _impl->ParseData(name, json, type, _impl);
}

// Drops entries that nothing but the cache holds. Say a cached scene alone instances a prefab: the
// prefab's count is 2 in the first pass, the scene goes, and the second pass finds the prefab at 1
// and drops it.
void AssetDatabase::UnloadUnused() {
    // A prefab may hold others (its instances), so repeat until nothing more goes.
    for (bool removed = true; removed;) {
        removed = false;
        auto sweep = [&](auto& map) {
            // The |= operator does not short-circuit, so each map is swept even after an earlier
            // one lost entries.
            removed |= std::erase_if(map, [](const auto& kv) { return kv.second.use_count() == 1; }) > 0;
        };
        sweep(_impl->prefabs);
        sweep(_impl->scenes);
        // Written out instead of using sweep because the pointer sits inside a DataEntry here.
        removed |=
            std::erase_if(_impl->data, [](const auto& kv) { return kv.second.asset.use_count() == 1; }) > 0;
    }
}

// Gives up only the cache's own references. Assets held elsewhere live on, and a later load of the
// same path builds a separate object.
void AssetDatabase::Clear() {
    _impl->prefabs.clear();
    _impl->scenes.clear();
    _impl->data.clear();
}

// Scenes and data stay cached, and a cached scene keeps the prefabs it already holds; only new
// loads read the prefab files again.
void AssetDatabase::ForgetPrefabs() {
    _impl->prefabs.clear();
}

// Counts entries, not files: one loaded both as a prefab and as a scene counts twice.
std::size_t AssetDatabase::CachedCount() const {
    return _impl->prefabs.size() + _impl->scenes.size() + _impl->data.size();
}

} // namespace engine
