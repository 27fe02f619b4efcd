#pragma once
// Prefab: a loaded object-tree asset (a prefab file, or a scene file's list of root objects), parsed and
// checked once, then shared read-only by everyone holding it (std::shared_ptr; the AssetDatabase
// caches it by path). Instantiate it with engine::Instantiate (Instantiate.h). Frame thread only.
#include <memory>
#include <string>

namespace engine {

class Prefab {
public:
    struct Impl; // internal (platform/assets)

    explicit Prefab(std::unique_ptr<Impl> impl);
    ~Prefab();
    Prefab(const Prefab&) = delete;
    Prefab& operator=(const Prefab&) = delete;

    // Path relative to the assets folder (or the name given to text parsed directly).
    const std::string& Path() const;
    // True for a scene file (several roots); Instantiate refuses those, LoadScene wants them.
    bool IsScene() const;
    // Name of the (first) root object.
    const std::string& RootName() const;

    const Impl& Internal() const { return *_impl; }

private:
    std::unique_ptr<Impl> _impl;
};

} // namespace engine
