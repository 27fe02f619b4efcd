#pragma once
// EyeSightMeshGenerator: the scene-wide register of sight cones and builder of their fan meshes.
// Cones come and go through queued requests: registrations are applied at the start of the frame
// driver's run (BeforeUpdate), removals at its end (after the meshes are built), so the lists the
// jobs read never change under them. The three registered lists are index-parallel: entry i of each
// belongs to the same cone. Frame thread only; UpdateMeshes runs its mesh job on the job threads
// and waits for it.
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
    // The registered cone's mesh, or null when not registered.
    std::shared_ptr<engine::Mesh> GetMesh(engine::Handle<engine::Transform> meshTransform) const;

    // Builds every registered cone's mesh from its fan and the fan's answers (one of each per
    // registered cone, in registration order), then ProcessRemoveRequests(). Mismatched counts are
    // a caller error: logged, no mesh is touched, removals still apply.
    void UpdateMeshes(std::span<const EyesightRayCastInfo> eyesightRayCastInfos,
                      std::span<const EyesightRayCastResult> rayCastResults);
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
    bool PrepareJob(std::span<const EyesightRayCastInfo> infos,
                    std::span<const EyesightRayCastResult> results);
    // Each cone's ranges of the shared buffers into its record's arrays (storage reused), then into
    // its engine mesh.
    void UpdateMesh();

    std::vector<engine::Handle<engine::Transform>> _meshTransforms;
    std::vector<EyesightMeshInfo> _eyesightMeshInfos;
    std::vector<EyeSightArcInfo> _eyeSightArcInfos;
    std::vector<engine::Handle<engine::Transform>> _removeRequestedTransforms;
    std::vector<AddMeshRequest> _addRequestedTransforms;
    UpdateMeshInfoJob _job;
};

} // namespace TazuLabs::EyeSight
