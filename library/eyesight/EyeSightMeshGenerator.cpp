/*
 * Keeps one engine mesh per registered sight cone and reshapes it from the frame's ray results.
 * Adds wait for BeforeUpdate and requested removals for the end of BuildMeshes, so cones keep
 * their places while fans and results are matched by index. PrepareMeshJob lays the cones out in
 * shared buffers, BuildCone computes and copies one cone's ranges on job threads, and UpdateMesh
 * passes the vertices to the engine meshes. Five parallel lists share one index per cone, and
 * _indexBySlot leads from a transform to it.
 */
#include "library/eyesight/EyeSightMeshGenerator.h"

#include <algorithm>
#include <span>
#include <string>

#include "library/eyesight/Prefetch.h"
#include "library/eyesight/StoreIfChanged.h"
#include "library/eyesight/VertexAndTriangleCalculator.h"
#include "library/utilities/ListUtility.h"
#include "platform/core/Log.h"
#include "platform/jobs/JobSystem.h"
#include "platform/render/Mesh.h"

namespace TazuLabs::EyeSight {

namespace {

using TransformHandle = engine::Handle<engine::Transform>;

// MeshOf and RefreshCone return references, so the empty result has to be an object that outlives
// the call.
const std::shared_ptr<engine::Mesh> NoMesh; // what an unregistered transform's mesh reads as

// Two transforms can share a hash code, so lookups in this class compare full ids instead.
std::int32_t HashCodeOf(const TransformHandle& transform) {
    const engine::ObjectId id = transform.Id();
    return static_cast<std::int32_t>(id.index * 2654435761u ^ id.generation);
}

std::shared_ptr<engine::Mesh> CreateMesh() {
    auto mesh = std::make_shared<engine::Mesh>();
    mesh->MarkDynamic();
    return mesh;
}

template <class T>
void CopyRange(const std::vector<T>& from, std::size_t start, std::size_t count, std::vector<T>& to) {
    // Assigning reuses the target's storage when it is large enough.
    to.assign(from.begin() + static_cast<std::ptrdiff_t>(start),
              from.begin() + static_cast<std::ptrdiff_t>(start + count));
}

template <class T> void SwapWithLastAndRemove(std::vector<T>& list, std::size_t index) {
    // Constant time, but the order changes: removing index 1 from A, B, C, D leaves A, D, C. The
    // test avoids moving the last element onto itself.
    if (index + 1 != list.size()) list[index] = std::move(list.back());
    list.pop_back();
}

} // namespace

void EyeSightMeshGenerator::RequestAddMesh(TransformHandle meshTransform, float radius, float angle) {
    _addRequestedTransforms.push_back(AddMeshRequest{meshTransform, radius, angle});
}

void EyeSightMeshGenerator::RequestRemoveMeshTransform(TransformHandle meshTransform) {
    _removeRequestedTransforms.push_back(meshTransform);
}

// Has to run before the frame's arcs are read. Between the arcs and UpdateMeshes it could change
// the number or order of the cones, and results would no longer belong to the cone at their index.
void EyeSightMeshGenerator::BeforeUpdate() {
    for (const AddMeshRequest& request : _addRequestedTransforms)
        AddMeshTransform(request.transform, request.radius, request.angle);
    _addRequestedTransforms.clear();
    // Walks from the end because a removal moves the last entry into the freed place; that entry
    // has been looked at already, so none is skipped.
    for (std::size_t i = _meshTransforms.size(); i-- > 0;)
        if (!_meshTransforms[i]) RemoveMeshTransform(_meshTransforms[i]);
}

void EyeSightMeshGenerator::AddMeshTransform(TransformHandle meshTransform, float radius, float angle) {
    const engine::Transform* transform = meshTransform.Get();
    // A transform that is registered already keeps the radius and angle of its first request.
    if (!transform || IndexOf(meshTransform) >= 0) return;
    // The new index is the list size before the push, so this has to come before the lists grow.
    // All five lists must then gain one entry each, or the index would mean different cones in
    // different lists.
    SetIndex(meshTransform, static_cast<int>(_meshTransforms.size()));
    _meshTransforms.push_back(meshTransform);
    _eyeSightArcInfos.push_back(EyeSightArcInfo{HashCodeOf(meshTransform), transform->Position(),
                                                transform->Rotation(), meshTransform, radius, angle});
    // The empty texture coordinates make the first BuildCone see a changed shape, which is how a
    // new mesh gets its triangles.
    _eyesightMeshInfos.push_back(EyesightMeshInfo{meshTransform, CreateMesh(), {}, {}, {}});
    _handOvers.emplace_back();
    _coneMeshes.push_back(ConeMesh{_eyesightMeshInfos.back().mesh});
}

void EyeSightMeshGenerator::UpdateTransformInfo(TransformHandle meshTransform) {
    if (const engine::Transform* transform = meshTransform.Get()) UpdateTransformInfo(*transform);
}

void EyeSightMeshGenerator::UpdateTransformInfo(const engine::Transform& meshTransform) {
    RefreshCone(meshTransform);
}

// The reference points into _coneMeshes, so adding or removing a cone can invalidate it or leave
// it at another cone's mesh.
const std::shared_ptr<engine::Mesh>&
EyeSightMeshGenerator::RefreshCone(const engine::Transform& meshTransform) {
    const int i = IndexOf(meshTransform.Id());
    if (i < 0) return NoMesh;
    const auto index = static_cast<std::size_t>(i);
    EyeSightArcInfo& arc = _eyeSightArcInfos[index];
    // Position and rotation follow the transform; radius and angle stay as registered.
    arc.origin = meshTransform.Position();
    arc.rotation = meshTransform.Rotation();
    return _coneMeshes[index].mesh;
}

// The caller gets its own share of the mesh, which stays alive even after the cone is removed.
std::shared_ptr<engine::Mesh> EyeSightMeshGenerator::GetMesh(TransformHandle meshTransform) const {
    return MeshOf(meshTransform);
}

const std::shared_ptr<engine::Mesh>& EyeSightMeshGenerator::MeshOf(TransformHandle meshTransform) const {
    const int i = IndexOf(meshTransform);
    return i < 0 ? NoMesh : _coneMeshes[static_cast<std::size_t>(i)].mesh;
}

void EyeSightMeshGenerator::UpdateMeshes(std::span<const EyesightRayCastInfo> eyesightRayCastInfos,
                                         std::span<const EyesightRayCastResult> rayCastResults) {
    bool prepared = CheckAnswers(eyesightRayCastInfos, rayCastResults);
    if (prepared) {
        _rayCounts.resize(rayCastResults.size());
        for (std::size_t i = 0; i < rayCastResults.size(); ++i)
            _rayCounts[i] = static_cast<int>(rayCastResults[i].hasHit.size());
        prepared = PrepareMeshJob(_rayCounts);
        for (std::size_t i = 0; prepared && i < rayCastResults.size(); ++i)
            FillConeInputs(i, eyesightRayCastInfos[i], rayCastResults[i]);
    }
    // Also called when the input was refused, because the waiting removals are carried out there.
    BuildMeshes(prepared);
}

void EyeSightMeshGenerator::BuildMeshes(bool prepared) {
    if (prepared) {
        // Batches of 64 cones; each cone builds its own ranges and copies them into its record.
        // Engine meshes are touched afterwards, on this thread.
        const std::size_t n = _meshTransforms.size();
        // Rounds up: 130 cones give (130 + 63) / 64 = 3 batches, and the last one stops at n after
        // cones 128 and 129.
        const std::size_t batches = (n + ConesPerJobBatch - 1) / ConesPerJobBatch;
        engine::ParallelForBatches(0, batches, 1, [&](std::size_t first, std::size_t last) {
            const std::size_t end = std::min(n, last * ConesPerJobBatch);
            for (std::size_t b = first * ConesPerJobBatch; b < end; ++b) {
                // The inputs were written on other threads: their loads start four cones ahead. (On
                // one thread, where they were written by this one, the hints cost about 5 % of the
                // job instead; the batches of a frame on all threads are what the frame waits for.)
                if (b + 4 < end) _job.PrefetchInputs(static_cast<int>(b + 4));
                BuildCone(b);
            }
        });
        // Set only after the whole job has finished, because every BuildCone reads the flag to
        // decide whether it must write its triangles.
        _sharedLayoutBuilt = true;
        // The hand-over has to follow every job. BuildCone reports a changed shape only in the
        // build where the sizes differ, so a skipped hand-over would lose that report.
        UpdateMesh();
    }
    // Removal moves cones to other places, so it comes after the last use of this frame's indices.
    ProcessRemoveRequests();
}

bool EyeSightMeshGenerator::CheckAnswers(std::span<const EyesightRayCastInfo> infos,
                                         std::span<const EyesightRayCastResult> results) {
    const std::size_t n = results.size();
    if (n != _meshTransforms.size() || infos.size() != n) {
        engine::Log::Error("EyeSightMeshGenerator on '" + name() + "': " + std::to_string(n) +
                           " ray results and " + std::to_string(infos.size()) + " fans for " +
                           std::to_string(_meshTransforms.size()) + " registered cones; meshes not updated");
        return false;
    }
    // FillConeInputs copies all three arrays into a range sized from hasHit alone, so a longer one
    // would run into the next cone's range or past the buffer. One bad cone stops the update for
    // all cones.
    for (std::size_t i = 0; i < n; ++i)
        if (infos[i].directions.size() != results[i].hasHit.size() ||
            results[i].points.size() != results[i].hasHit.size()) {
            engine::Log::Error("EyeSightMeshGenerator on '" + name() + "': cone " + std::to_string(i) +
                               " has a different number of rays and answers; meshes not updated");
            return false;
        }
    return true;
}

bool EyeSightMeshGenerator::PrepareMeshJob(std::span<const int> rayCounts) {
    const std::size_t n = rayCounts.size();
    if (n != _meshTransforms.size()) {
        engine::Log::Error("EyeSightMeshGenerator on '" + name() + "': " + std::to_string(n) + " fans for " +
                           std::to_string(_meshTransforms.size()) + " registered cones; meshes not updated");
        return false;
    }
    UpdateMeshInfoJob& job = _job;
    // The shared triangles and texture coordinates are a function of the ray counts alone: kept from
    // the last build while the counts stay the same, rewritten (by the job) when they change.
    const bool sameCounts = std::ranges::equal(rayCounts, job.countInBatch);
    // Adding or removing a cone changes the length of the list and so counts as a change too. If
    // no build follows, the flag stays false and the next call prepares the layout again.
    if (!sameCounts) {
        _sharedLayoutBuilt = false;
        job.countInBatch.assign(rayCounts.begin(), rayCounts.end());
    }
    job.batchStartingIndices.resize(n);
    job.radius.resize(n);
    job.worldToLocalMatrices.resize(n);
    int rays = 0;
    // Each start is the sum of the counts before it: counts of 5, 5 and 3 give starts 0, 5 and 10
    // and a total of 13 rays, hence 13 + 2 * 3 = 19 vertices.
    for (std::size_t i = 0; i < n; ++i) {
        detail::StoreIfChanged(job.batchStartingIndices[i], rays);
        rays += rayCounts[i];
    }
    const auto total = static_cast<std::size_t>(rays);
    job.hasHits.resize(total);
    job.points.resize(total);
    job.directions.resize(total);
    // Vertices sized only: every cone writes (and zeroes) its own range in the job.
    const auto vertexCount = total + 2 * n; // GetVertexCount(rays) = rays + 2 per cone
    job.allVertices.resize(vertexCount);
    if (!_sharedLayoutBuilt) {
        job.allUvs.assign(vertexCount, engine::Vector2(0)); // texture coordinates stay zero
        job.allTriangles.resize(
            static_cast<std::size_t>(VertexAndTriangleCalculator::GetTriangleIndexCount(rays)));
    }
    return true;
}

void EyeSightMeshGenerator::FillConeInputs(std::size_t i, const EyesightRayCastInfo& info,
                                           const EyesightRayCastResult& result) {
    UpdateMeshInfoJob& job = _job;
    // The start comes from PrepareMeshJob, which must have run with the same ray counts.
    const auto offset = static_cast<std::ptrdiff_t>(job.batchStartingIndices[i]);
    std::copy(result.hasHit.begin(), result.hasHit.end(), job.hasHits.begin() + offset);
    std::copy(result.points.begin(), result.points.end(), job.points.begin() + offset);
    std::copy(info.directions.begin(), info.directions.end(), job.directions.begin() + offset);
    job.radius[i] = info.radius;
    const engine::Transform* transform = _meshTransforms[i].Get();
    // A transform that went away after registration gets the identity matrix, so the job never
    // reads one left from an earlier frame.
    job.worldToLocalMatrices[i] = transform ? transform->WorldToLocalMatrix() : engine::Matrix4x4(1.0f);
}

void EyeSightMeshGenerator::BuildCone(std::size_t i) {
    UpdateMeshInfoJob& job = _job;
    const auto s = static_cast<std::size_t>(job.batchStartingIndices[i]);
    const int rays = job.countInBatch[i];
    // Each earlier cone holds two vertices more than it has rays. With counts of 5, 5 and 3, the
    // third cone has s = 10 and starts at vertex 14 and at triangle index 30.
    const auto vs = s + 2 * i,
               vertexCount = static_cast<std::size_t>(VertexAndTriangleCalculator::GetVertexCount(rays));
    const auto ts = 3 * s,
               indexCount =
                   static_cast<std::size_t>(VertexAndTriangleCalculator::GetTriangleIndexCount(rays));
    // The shared buffer is resized without being cleared, so a cone without rays could otherwise
    // show vertices of an earlier frame.
    if (rays <= 0)
        std::fill_n(job.allVertices.begin() + static_cast<std::ptrdiff_t>(vs), vertexCount,
                    engine::Vector3(0));
    job.BuildVertices(static_cast<int>(i));
    if (!_sharedLayoutBuilt) job.BuildTriangles(static_cast<int>(i));
    EyesightMeshInfo& mesh = _eyesightMeshInfos[i];
    ConeHandOver& next = _handOvers[i];
    CopyRange(job.allVertices, vs, vertexCount, mesh.vertices);
    // A second copy for the engine mesh, swapped in on the frame thread: there the hand-over costs a
    // few pointer exchanges instead of a copy of every vertex.
    CopyRange(job.allVertices, vs, vertexCount, next.vertices);
    // Triangles and texture coordinates follow from the ray count: copied only when it changed.
    const bool shapeChanged = mesh.triangles.size() != indexCount || mesh.uv.size() != vertexCount;
    detail::StoreIfChanged(next.shapeChanged, shapeChanged); // read by the hand-over on the frame thread
    // The record's own sizes tell whether its copies still fit. A cone going from 5 rays to 4
    // needs 6 texture coordinates instead of 7 and is copied again; a cone merely moved to another
    // index keeps its copies.
    if (shapeChanged) {
        CopyRange(job.allUvs, vs, vertexCount, mesh.uv);
        CopyRange(job.allTriangles, ts, indexCount, mesh.triangles);
    }
}

void EyeSightMeshGenerator::UpdateMesh() {
    // The hand-over records were written on the job threads: their lines are asked for a few cones
    // ahead, for writing (the swap below writes them).
    constexpr std::size_t Ahead = 6;
    const std::size_t n = _handOvers.size();
    for (std::size_t i = 0; i < std::min(Ahead, n); ++i)
        detail::PrefetchForWrite(&_handOvers[i]);
    for (std::size_t i = 0; i < n; ++i) {
        if (i + Ahead < n) detail::PrefetchForWrite(&_handOvers[i + Ahead]);
        ConeMesh& cone = _coneMeshes[i];
        if (!cone.mesh) continue;
        engine::Mesh& mesh = *cone.mesh;
        ConeHandOver& next = _handOvers[i];
        // Unless its shape changed or someone else changed the mesh since the last hand-over, the
        // mesh holds this cone's triangles and texture coordinates already (and nothing else): only
        // the vertices are new.
        if (next.shapeChanged || mesh.Version() != cone.handedVersion) {
            const EyesightMeshInfo& info = _eyesightMeshInfos[i];
            mesh.Clear();
            // The swap leaves the mesh's former storage in the hand-over record, to be overwritten
            // by the next BuildCone. The readable copy of the vertices is the one in
            // _eyesightMeshInfos.
            mesh.SwapVertices(next.vertices);
            mesh.SetUVs(std::span<const engine::Vector2>(info.uv));
            mesh.SetTriangles(std::span<const int>(info.triangles));
        } else {
            mesh.SwapVertices(next.vertices);
        }
        // Read after the changes above; an earlier value would make this hand-over look like
        // someone else's change and force the full path every frame.
        cone.handedVersion = mesh.Version();
    }
}

void EyeSightMeshGenerator::ProcessRemoveRequests() {
    // A transform requested twice, or already dropped by BeforeUpdate, is not found again and is
    // passed over.
    ListUtility::Iterate(_removeRequestedTransforms,
                         [this](TransformHandle meshTransform) { RemoveMeshTransform(meshTransform); });
    _removeRequestedTransforms.clear();
}

void EyeSightMeshGenerator::RemoveMeshTransform(TransformHandle meshTransform) {
    const int i = IndexOf(meshTransform);
    if (i < 0) return;
    const auto index = static_cast<std::size_t>(i);
    // The index table is updated while the last transform is still at the back of the list. With
    // five cones, removing index 1 clears that transform's entry and points the one at index 4 to
    // 1.
    SetIndex(meshTransform, -1);
    // Without the test, removing the last cone would write its old index back over the -1.
    if (index + 1 != _meshTransforms.size()) SetIndex(_meshTransforms.back(), i);
    // All five lists need the same swap, or the moved cone's arc, mesh and records would come
    // apart.
    SwapWithLastAndRemove(_meshTransforms, index);
    SwapWithLastAndRemove(_eyeSightArcInfos, index);
    SwapWithLastAndRemove(_eyesightMeshInfos, index);
    SwapWithLastAndRemove(_handOvers, index);
    SwapWithLastAndRemove(_coneMeshes, index);
}

int EyeSightMeshGenerator::IndexOf(const TransformHandle& meshTransform) const {
    return IndexOf(meshTransform.Id());
}

int EyeSightMeshGenerator::IndexOf(engine::ObjectId id) const {
    if (!id || id.index >= _indexBySlot.size()) return -1;
    const int i = _indexBySlot[id.index];
    // A slot can be reused by a newer object. Comparing the whole id, generation included, keeps
    // an id from matching another object's cone.
    return i >= 0 && _meshTransforms[static_cast<std::size_t>(i)].Id() == id ? i : -1;
}

void EyeSightMeshGenerator::SetIndex(const TransformHandle& meshTransform, int index) {
    const std::uint32_t slot = meshTransform.Id().index;
    // Growing at least to double keeps resizes rare, and new entries start as -1, not registered.
    // From a size of 8, slot 9 leads to max(10, 16) = 16 entries and slot 40 to 41.
    if (slot >= _indexBySlot.size())
        _indexBySlot.resize(std::max<std::size_t>(slot + 1, 2 * _indexBySlot.size()), -1);
    _indexBySlot[slot] = index;
}

} // namespace TazuLabs::EyeSight
