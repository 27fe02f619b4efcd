#pragma once
// EyeSightMeshGenerator: the scene-wide register of sight cones and builder of their fan meshes.
// Cones come and go through queued requests: registrations are applied at the start of the frame
// driver's run (BeforeUpdate), removals at its end (after the meshes are built), so the lists the
// jobs read never change under them. The three registered lists are index-parallel: entry i of each
// belongs to the same cone. Frame thread only; UpdateMeshes runs its mesh job on the job threads
// and waits for it.
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "library/eyesight/EyeSightRecords.h"
#include "library/eyesight/UpdateMeshInfoJob.h"
#include "library/services/Singleton.h"

namespace engine {
class Mesh;
}

namespace TazuLabs::EyeSight {

class EyeSightMeshGenerator : public Singleton<EyeSightMeshGenerator> {
public:
    // Cones per worker batch of the mesh job.
    static constexpr int ConesPerJobBatch = 64;

    // Queue a registration of the cone on `meshTransform` (radius in world units, full opening angle
    // in degrees), applied at the next BeforeUpdate.
    void RequestAddMesh(engine::Handle<engine::Transform> meshTransform, float radius, float angle);
    // Queue a removal, applied at the end of the next UpdateMeshes (ProcessRemoveRequests).
    void RequestRemoveMeshTransform(engine::Handle<engine::Transform> meshTransform);

    // Applies the queued registrations in queue order, then empties the queue. Also drops cones whose
    // transform no longer exists (destroyed since they registered): they cannot be drawn or read.
    void BeforeUpdate();
    // Registers a cone now (nothing when already registered): its arc from the transform's current
    // world position and rotation, and a new dynamic mesh.
    void AddMeshTransform(engine::Handle<engine::Transform> meshTransform, float radius, float angle);
    // Refreshes a registered cone's apex and rotation from its transform (radius and angle stay).
    void UpdateTransformInfo(engine::Handle<engine::Transform> meshTransform);
    // The same for a live transform (no handle to resolve).
    void UpdateTransformInfo(const engine::Transform& meshTransform);
    // A cone's late update in one look-up: UpdateTransformInfo(meshTransform), and MeshOf it.
    const std::shared_ptr<engine::Mesh>& RefreshCone(const engine::Transform& meshTransform);
    // The registered cone's mesh, or null when not registered.
    std::shared_ptr<engine::Mesh> GetMesh(engine::Handle<engine::Transform> meshTransform) const;
    // The same without a copy of the pointer (a null one when not registered); valid until the next
    // change of the registrations.
    const std::shared_ptr<engine::Mesh>& MeshOf(engine::Handle<engine::Transform> meshTransform) const;

    // Builds every registered cone's mesh from its fan and the fan's answers (one of each per
    // registered cone, in registration order), then ProcessRemoveRequests(). Mismatched counts are
    // a caller error: logged, no mesh is touched, removals still apply.
    void UpdateMeshes(std::span<const EyesightRayCastInfo> eyesightRayCastInfos,
                      std::span<const EyesightRayCastResult> rayCastResults);
    // UpdateMeshes in steps, for the frame driver, whose ray job fills each cone's inputs as soon as
    // its answers are in: PrepareMeshJob (frame thread: sizes the job for these ray counts, one per
    // registered cone; false and an error when they do not match), FillConeInputs (job threads,
    // distinct cones at once), then BuildMeshes (the mesh job, the hand-over to the meshes, removals).
    bool PrepareMeshJob(std::span<const int> rayCounts);
    void FillConeInputs(std::size_t i, const EyesightRayCastInfo& info, const EyesightRayCastResult& result);
    void BuildMeshes(bool prepared);

    // Applies the queued removals in queue order, then empties the queue.
    void ProcessRemoveRequests();
    // Unregisters a cone now: entry i of each list is replaced by the last entry (the order of the
    // remaining cones changes). Unregistered transforms are ignored.
    void RemoveMeshTransform(engine::Handle<engine::Transform> meshTransform);

    // ---- registered state (read-only views, valid until the next change) ----
    const std::vector<EyeSightArcInfo>& EyeSightArcInfos() const { return _eyeSightArcInfos; }
    const std::vector<engine::Handle<engine::Transform>>& MeshTransforms() const { return _meshTransforms; }
    const std::vector<EyesightMeshInfo>& EyesightMeshInfos() const { return _eyesightMeshInfos; }
    std::size_t PendingAddCount() const { return _addRequestedTransforms.size(); }
    std::size_t PendingRemoveCount() const { return _removeRequestedTransforms.size(); }
    // The mesh job of the last UpdateMeshes, with its filled buffers (kept for reuse).
    const UpdateMeshInfoJob& LastMeshJob() const { return _job; }

private:
    int IndexOf(const engine::Handle<engine::Transform>& meshTransform) const;
    int IndexOf(engine::ObjectId id) const;
    bool CheckAnswers(std::span<const EyesightRayCastInfo> infos,
                      std::span<const EyesightRayCastResult> results);
    // Mesh job step of cone i (after its inputs are filled): its mesh data built, then copied into its
    // record's arrays (storage reused). Distinct cones at once on the job threads.
    void BuildCone(std::size_t i);
    // Every cone's record arrays into its engine mesh (frame thread).
    void UpdateMesh();
    // What the mesh job leaves for the hand-over of one cone, index-parallel to the registered lists.
    struct ConeHandOver {
        std::vector<engine::Vector3> vertices; // the record's vertices again, swapped into the mesh
        bool shapeChanged = true;              // the record's triangles and uv were rewritten
    };
    // What only the frame thread reads and writes of one cone, index-parallel too: kept apart from
    // what the mesh job writes, so the cones' late updates and the hand-over do not wait for cache
    // lines that a job thread wrote last.
    struct ConeMesh {
        std::shared_ptr<engine::Mesh> mesh; // the record's mesh again
        std::uint64_t handedVersion = 0;    // the mesh's version right after the last hand-over
    };
    void SetIndex(const engine::Handle<engine::Transform>& meshTransform, int index);

    std::vector<engine::Handle<engine::Transform>> _meshTransforms;
    std::vector<EyesightMeshInfo> _eyesightMeshInfos;
    std::vector<EyeSightArcInfo> _eyeSightArcInfos;
    std::vector<engine::Handle<engine::Transform>> _removeRequestedTransforms;
    std::vector<AddMeshRequest> _addRequestedTransforms;
    UpdateMeshInfoJob _job;
    std::vector<ConeHandOver> _handOvers;
    std::vector<ConeMesh> _coneMeshes;
    bool _sharedLayoutBuilt = false; // _job's triangles and uv hold the layout of its countInBatch
    std::vector<int> _rayCounts;
    std::vector<int> _indexBySlot; // cone index by transform id slot (checked against the id), or -1
};

} // namespace TazuLabs::EyeSight
