/*
 * Turns parsed prefab and scene trees into live objects in two passes inside one construction
 * batch. Builder first walks the nodes, creating objects and components and queuing a fill task
 * per component block; Fill then reads the JSON fields in queue order, once the objects that
 * references name exist. Tasks point at a ReferenceRoots whose root is set only after its tree is
 * built, so Fill must come after the whole build. Queue order also settles precedence, with prefab
 * values ahead of instance overrides. Construct wraps both passes for Instantiate and LoadScene,
 * while Validate runs them in a scratch scene and discards the result.
 */
#include "platform/assets/Instantiate.h"

#include <deque>

#include "platform/assets/AssetsInternal.h"
#include "platform/assets/JsonFieldReader.h"

namespace engine {

using namespace assets;

namespace {

// Where a nested prefab instance sits in the file that places it (for messages).
struct Site {
    const Prefab::Impl* file;
    PathArena::Id path;
    // Null when the file being built places the instance itself; otherwise the enclosing instance,
    // so the chain runs from the innermost placement outwards.
    const Site* outer;
};

// One component block whose fields are still to be read. The pointers are borrowed, so the prefab
// documents, reference roots and sites must outlive Fill.
struct FillTask {
    Component* component;
    const ComponentNode* node;
    const Prefab::Impl* file;
    const ReferenceRoots* refs;
    const Site* site;
    bool isOverride;
};

void ApplyProps(GameObject& go, const ObjectProps& p) {
    if (p.name) go.SetName(*p.name);
    if (p.tag) go.SetTag(*p.tag);
    if (p.layer) go.SetLayer(*p.layer);
    if (p.active) go.SetActive(*p.active);
    Transform& t = go.transform();
    if (p.position) t.SetLocalPosition(*p.position);
    if (p.rotation) t.SetLocalRotation(*p.rotation);
    if (p.scale) t.SetLocalScale(*p.scale);
}

// Compares the dynamic type exactly, so an override naming a base class does not reach a derived
// component. Among several components of one type the first live one is taken.
Component* FindExact(const GameObject& go, const ComponentTypeInfo& type) {
    for (const auto& c : go.Components())
        if (const Component& comp = *c; std::type_index(typeid(comp)) == type.type && !c->IsDestroying())
            return c.get();
    return nullptr;
}

// Builds object trees inside an open construction batch; fills fields once everything exists.
class Builder {
public:
    explicit Builder(Scene& scene) : _scene(scene) {}

    ReferenceRoots& NewRoots(bool isScene) {
        ReferenceRoots& r = _roots.emplace_back();
        r.isScene = isScene;
        return r;
    }

    GameObject& Build(const Prefab::Impl& file, const ObjectNode& node, Transform* parent,
                      const ReferenceRoots& refs, const Site* site) {
        // Prefab instances nest trees into trees; the whole must stay within a sane depth.
        if (_depth >= MaxObjectDepth)
            throw AssetError(file.path, file.paths.Text(node.path),
                             "objects nest deeper than " + std::to_string(MaxObjectDepth) +
                                 " levels (counting the trees of nested prefab instances)");
        // Leave undoes the increment on every exit, exceptions included. An instance node and the
        // prefab root it builds count separately: a plain root with an instance as its child
        // reaches depth 3.
        ++_depth;
        struct Leave {
            int& depth;
            ~Leave() { --depth; }
        } leave{_depth};
        if (node.prefab) return BuildInstance(file, node, parent, refs, site);
        // The name is dereferenced unchecked, so a node that is not a prefab instance must carry
        // one.
        GameObject& go = _scene.CreateObject(*node.props.name, parent);
        _created.push_back(&go);
        ApplyProps(go, node.props); // activation first: components of inactive objects do not wake
        for (const ComponentNode& comp : node.components) {
            Component& c = comp.type->add(go);
            if (comp.enabled) c.SetEnabled(*comp.enabled);
            _tasks.push_back(FillTask{&c, &comp, &file, &refs, site, false});
        }
        for (const ObjectNode& child : node.children)
            Build(file, child, &go.transform(), refs, site);
        return go;
    }

    void Fill() {
        JsonFieldReader reader;
        const Prefab::Impl* lastFile = nullptr;
        for (const FillTask& task : _tasks) {
            // The database changes only with the file: tasks from files A, A, B, A set it three
            // times.
            if (task.file != lastFile) {
                reader.SetDatabase(task.file->db.lock());
                lastFile = task.file;
            }
            try {
                const std::string& what = task.node->type->name;
                auto visit = [&](FieldVisitor& v) { task.component->VisitFields(v); };
                const BasePath at{&task.file->paths, task.node->path};
                // An override block is keyed by its component type, so "enabled" is its only key
                // that is not a field; a component block also holds "type".
                if (task.isOverride)
                    reader.Read(*task.node->fields, task.file->path, at, task.refs, what, {EnabledKey},
                                visit);
                else
                    reader.Read(*task.node->fields, task.file->path, at, task.refs, what,
                                {TypeKey, EnabledKey}, visit);
            } catch (const AssetError& e) {
                // An error inside a nested prefab names that prefab's file, which does not tell
                // which placement was being built. The loop appends the placements, innermost
                // first: a bad field in a gun prefab placed by an enemy prefab placed by a level
                // lists the spot in the enemy file, then the one in the level.
                if (!task.site) throw;
                std::string context;
                for (const Site* s = task.site; s; s = s->outer)
                    context += " (in the prefab instance at " + s->file->path + ": " +
                               s->file->paths.Text(s->path) + ")";
                throw AssetError(e.File(), e.JsonPath(), e.Problem() + context);
            }
        }
    }

    // Nothing built here may wake: everything goes at the end of the frame.
    void Abort() {
        // Objects are recorded as soon as they are created, so this also covers a build that threw
        // halfway and never returned a root.
        for (GameObject* go : _created)
            _scene.Destroy(go);
    }

private:
    GameObject& BuildInstance(const Prefab::Impl& file, const ObjectNode& node, Transform* parent,
                              const ReferenceRoots& refs, const Site* site) {
        const Prefab::Impl& inner = node.prefab->Internal();
        // Each instance gets its own roots, so reference paths in the prefab's file start at this
        // copy's root and two instances of one prefab do not resolve into each other.
        ReferenceRoots& innerRefs = NewRoots(false);
        const Site& innerSite = _sites.emplace_back(Site{&file, node.path, site});
        GameObject& go = Build(inner, inner.roots.front(), parent, innerRefs, &innerSite);
        innerRefs.root = &go;
        ApplyProps(go, node.props);
        for (const ObjectNode& child : node.children)
            Build(file, child, &go.transform(), refs, site);
        // Overrides are queued after the prefab's own tasks. If the prefab sets _speed to 3 and
        // the override to 5, both are read and 5 stays. Overrides of instances nested inside the
        // prefab were queued during its Build, so the outermost file has the last word.
        for (const OverrideNode& o : node.overrides)
            ApplyOverride(file, o, go, inner, refs, site);
        return go;
    }

    void ApplyOverride(const Prefab::Impl& file, const OverrideNode& o, GameObject& instanceRoot,
                       const Prefab::Impl& inner, const ReferenceRoots& refs, const Site* site) {
        Transform* t = o.target.empty() ? &instanceRoot.transform() : instanceRoot.transform().Find(o.target);
        if (!t)
            throw AssetError(file.path, file.paths.Text(o.path),
                             "no object '" + o.target + "' inside the instance of " + inner.path);
        GameObject& target = t->gameObject();
        if (o.props) ApplyProps(target, *o.props);
        for (const ComponentNode& comp : o.components) {
            Component* c = FindExact(target, *comp.type);
            if (!c)
                throw AssetError(file.path, file.paths.Text(comp.path),
                                 "'" + (o.target.empty() ? inner.rootName : o.target) +
                                     "' in the instance of " + inner.path + " has no " + comp.type->name +
                                     " component");
            if (comp.enabled) c->SetEnabled(*comp.enabled);
            // The values are written in the placing file, so errors name that file and references
            // resolve from its root, not from the prefab's.
            _tasks.push_back(FillTask{c, &comp, &file, &refs, site, true});
        }
    }

    Scene& _scene;
    std::deque<ReferenceRoots> _roots; // stable addresses: tasks point at them
    // A deque for the same reason: tasks and inner sites keep pointers to earlier entries while
    // more are added.
    std::deque<Site> _sites;
    std::vector<FillTask> _tasks;
    std::vector<GameObject*> _created;
    int _depth = 0;
};

// Runs build inside a construction batch; on failure nothing new wakes and the error propagates.
template <class F> auto Construct(Scene& scene, Builder& builder, F&& build) {
    // Objects wake when the batch ends, so Fill has to finish before EndConstruction. On failure
    // Abort must likewise come first, or the half-built tree would wake.
    scene.BeginConstruction();
    try {
        auto result = build();
        builder.Fill();
        scene.EndConstruction();
        return result;
    } catch (...) {
        builder.Abort();
        scene.EndConstruction();
        throw;
    }
}

} // namespace

GameObject& Instantiate(Scene& scene, const Prefab& prefab, Transform* parent) {
    const Prefab::Impl& impl = prefab.Internal();
    if (impl.isScene)
        throw AssetError(impl.path, "", "is a scene file, not a prefab (load it with LoadScene)");
    Builder builder(scene);
    // The lambda returns a pointer because a return type deduced by auto would drop a reference
    // and copy the object.
    GameObject* root = Construct(scene, builder, [&] {
        ReferenceRoots& refs = builder.NewRoots(false);
        GameObject& go = builder.Build(impl, impl.roots.front(), parent, refs, nullptr);
        refs.root = &go;
        return &go;
    });
    return *root;
}

GameObject& Instantiate(Scene& scene, const Prefab& prefab, const Vector3& position,
                        const Quaternion& rotation, Transform* parent) {
    const Prefab::Impl& impl = prefab.Internal();
    if (impl.isScene)
        throw AssetError(impl.path, "", "is a scene file, not a prefab (load it with LoadScene)");
    Builder builder(scene);
    GameObject* root = Construct(scene, builder, [&] {
        ReferenceRoots& refs = builder.NewRoots(false);
        GameObject& go = builder.Build(impl, impl.roots.front(), parent, refs, nullptr);
        refs.root = &go;
        // Replaces the position and rotation authored in the file or set by an instance node; the
        // scale stays.
        go.transform().SetPositionAndRotation(position, rotation); // before Awake reads it
        return &go;
    });
    return *root;
}

std::vector<GameObject*> LoadScene(Scene& scene, const Prefab& sceneAsset) {
    const Prefab::Impl& impl = sceneAsset.Internal();
    if (!impl.isScene)
        throw AssetError(impl.path, "", "is a prefab, not a scene file (instantiate it instead)");
    Builder builder(scene);
    return Construct(scene, builder, [&] {
        ReferenceRoots& refs = builder.NewRoots(true);
        // All roots share one ReferenceRoots, and fields are read after the loop, so the first
        // root may refer to an object under the last.
        for (const ObjectNode& node : impl.roots)
            refs.roots.push_back(&builder.Build(impl, node, nullptr, refs, nullptr));
        return refs.roots;
    });
}

void Validate(const Prefab& asset) {
    const Prefab::Impl& impl = asset.Internal();
    Scene scratch;
    Builder builder(scratch);
    scratch.BeginConstruction();
    try {
        ReferenceRoots& refs = builder.NewRoots(impl.isScene);
        for (const ObjectNode& node : impl.roots) {
            GameObject& go = builder.Build(impl, node, nullptr, refs, nullptr);
            // One loop serves both kinds of asset: a prefab's paths start from root, a scene's
            // from roots. For a scene, root merely ends up as the last object built.
            refs.root = &go;
            refs.roots.push_back(&go);
        }
        builder.Fill();
    } catch (...) {
        builder.Abort();
        scratch.EndConstruction();
        throw;
    }
    builder.Abort(); // destroyed before anything wakes
    scratch.EndConstruction();
}

std::vector<GameObject*> LoadScene(Scene& scene, std::string_view path, AssetDatabase& db) {
    // Held until the build returns, because the fill tasks point into the asset's parsed document.
    std::shared_ptr<Prefab> asset = db.LoadSceneFile(path);
    return LoadScene(scene, *asset);
}

} // namespace engine
