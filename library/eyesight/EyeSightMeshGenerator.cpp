#include "library/eyesight/EyeSightMeshGenerator.h"

#include <algorithm>
#include <span>
#include <string>

#include "library/eyesight/VertexAndTriangleCalculator.h"
#include "library/utilities/ListUtility.h"
#include "platform/core/Log.h"
#include "platform/jobs/JobSystem.h"
#include "platform/render/Mesh.h"

namespace TazuLabs::EyeSight {

namespace {

using TransformHandle = engine::Handle<engine::Transform>;

std::int32_t HashCodeOf(const TransformHandle& transform) {
    const engine::ObjectId id = transform.Id();
    return static_cast<std::int32_t>(id.index * 2654435761u ^ id.generation);
}

std::shared_ptr<engine::Mesh> CreateMesh() {
    auto mesh = std::make_shared<engine::Mesh>();
    mesh->MarkDynamic();
    return mesh;
}

// Whether the engine mesh can copy from views into its own storage (no allocation once it has room).
// Until it can, each frame's arrays are handed over as copies (the record keeps its own).
template <class M>
concept CopiesFromViews = requires(M& m, std::span<const engine::Vector3> v,
                                   std::span<const engine::Vector2> uv, std::span<const int> t) {
    m.SetVertices(v);
    m.SetUVs(uv);
    m.SetTriangles(t);
};

// Clears the mesh and sets vertices, texture coordinates and triangles from the cone's record.
template <class M> void GiveToMesh(M& mesh, const EyesightMeshInfo& info) {
    mesh.Clear();
    if constexpr (CopiesFromViews<M>) {
        mesh.SetVertices(std::span<const engine::Vector3>(info.vertices));
        mesh.SetUVs(std::span<const engine::Vector2>(info.uv));
        mesh.SetTriangles(std::span<const int>(info.triangles));
    } else {
        mesh.SetVertices(info.vertices);
        mesh.SetUVs(info.uv);
        mesh.SetTriangles(info.triangles);
    }
}

template <class T>
void CopyRange(const std::vector<T>& from, std::size_t start, std::size_t count, std::vector<T>& to) {
    to.assign(from.begin() + static_cast<std::ptrdiff_t>(start),
              from.begin() + static_cast<std::ptrdiff_t>(start + count));
}

template <class T> void SwapWithLastAndRemove(std::vector<T>& list, std::size_t index) {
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

void EyeSightMeshGenerator::BeforeUpdate() {
    for (const AddMeshRequest& request : _addRequestedTransforms)
        AddMeshTransform(request.transform, request.radius, request.angle);
    _addRequestedTransforms.clear();
    for (std::size_t i = _meshTransforms.size(); i-- > 0;)
        if (!_meshTransforms[i]) RemoveMeshTransform(_meshTransforms[i]);
}

void EyeSightMeshGenerator::AddMeshTransform(TransformHandle meshTransform, float radius, float angle) {
    const engine::Transform* transform = meshTransform.Get();
    if (!transform || IndexOf(meshTransform) >= 0) return;
    _meshTransforms.push_back(meshTransform);
    _eyeSightArcInfos.push_back(EyeSightArcInfo{HashCodeOf(meshTransform), transform->Position(),
                                                transform->Rotation(), meshTransform, radius, angle});
    _eyesightMeshInfos.push_back(EyesightMeshInfo{meshTransform, CreateMesh(), {}, {}, {}});
}

void EyeSightMeshGenerator::UpdateTransformInfo(TransformHandle meshTransform) {
    const int i = IndexOf(meshTransform);
    const engine::Transform* transform = meshTransform.Get();
    if (i < 0 || !transform) return;
    EyeSightArcInfo& arc = _eyeSightArcInfos[static_cast<std::size_t>(i)];
    arc.origin = transform->Position();
    arc.rotation = transform->Rotation();
}

std::shared_ptr<engine::Mesh> EyeSightMeshGenerator::GetMesh(TransformHandle meshTransform) const {
    const int i = IndexOf(meshTransform);
    return i < 0 ? nullptr : _eyesightMeshInfos[static_cast<std::size_t>(i)].mesh;
}

void EyeSightMeshGenerator::UpdateMeshes(std::span<const EyesightRayCastInfo> eyesightRayCastInfos,
                                         std::span<const EyesightRayCastResult> rayCastResults) {
    if (PrepareJob(eyesightRayCastInfos, rayCastResults)) {
        // Each index writes only its own cone's ranges; records and engine meshes are touched
        // afterwards, on this thread only.
        engine::ParallelFor(0, _meshTransforms.size(), ConesPerJobBatch,
                            [this](std::size_t index) { _job.Execute(static_cast<int>(index)); });
        UpdateMesh();
    }
    ProcessRemoveRequests();
}

bool EyeSightMeshGenerator::PrepareJob(std::span<const EyesightRayCastInfo> infos,
                                       std::span<const EyesightRayCastResult> results) {
    const std::size_t n = results.size();
    if (n != _meshTransforms.size() || infos.size() != n) {
        engine::Log::Error("EyeSightMeshGenerator on '" + name() + "': " + std::to_string(n) +
                           " ray results and " + std::to_string(infos.size()) + " fans for " +
                           std::to_string(_meshTransforms.size()) + " registered cones; meshes not updated");
        return false;
    }
    UpdateMeshInfoJob& job = _job;
    job.countInBatch.resize(n);
    job.batchStartingIndices.resize(n);
    job.radius.resize(n);
    job.worldToLocalMatrices.resize(n);
    int rays = 0;
    for (std::size_t i = 0; i < n; ++i) {
        const int count = static_cast<int>(results[i].hasHit.size());
        if (infos[i].directions.size() != results[i].hasHit.size() ||
            results[i].points.size() != results[i].hasHit.size()) {
            engine::Log::Error("EyeSightMeshGenerator on '" + name() + "': cone " + std::to_string(i) +
                               " has a different number of rays and answers; meshes not updated");
            return false;
        }
        job.countInBatch[i] = count;
        job.batchStartingIndices[i] = rays;
        rays += count;
    }
    const auto total = static_cast<std::size_t>(rays);
    job.hasHits.resize(total);
    job.points.resize(total);
    job.directions.resize(total);
    int vertexCount = 0;
    for (std::size_t i = 0; i < n; ++i) {
        const auto s = static_cast<std::size_t>(job.batchStartingIndices[i]);
        const auto offset = static_cast<std::ptrdiff_t>(s);
        std::copy(results[i].hasHit.begin(), results[i].hasHit.end(), job.hasHits.begin() + offset);
        std::copy(results[i].points.begin(), results[i].points.end(), job.points.begin() + offset);
        std::copy(infos[i].directions.begin(), infos[i].directions.end(), job.directions.begin() + offset);
        job.radius[i] = infos[i].radius;
        const engine::Transform* transform = _meshTransforms[i].Get();
        job.worldToLocalMatrices[i] = transform ? transform->WorldToLocalMatrix() : engine::Matrix4x4(1.0f);
        vertexCount += VertexAndTriangleCalculator::GetVertexCount(job.countInBatch[i]);
    }
    job.allVertices.assign(static_cast<std::size_t>(vertexCount), engine::Vector3(0));
    job.allUvs.assign(static_cast<std::size_t>(vertexCount), engine::Vector2(0));
    job.allTriangles.assign(
        static_cast<std::size_t>(VertexAndTriangleCalculator::GetTriangleIndexCount(rays)), 0);
    return true;
}

void EyeSightMeshGenerator::UpdateMesh() {
    std::size_t vs = 0, ts = 0;
    for (std::size_t i = 0; i < _eyesightMeshInfos.size(); ++i) {
        const int rays = _job.countInBatch[i];
        const auto vertexCount = static_cast<std::size_t>(VertexAndTriangleCalculator::GetVertexCount(rays));
        const auto indexCount =
            static_cast<std::size_t>(VertexAndTriangleCalculator::GetTriangleIndexCount(rays));
        EyesightMeshInfo& info = _eyesightMeshInfos[i];
        CopyRange(_job.allVertices, vs, vertexCount, info.vertices);
        CopyRange(_job.allUvs, vs, vertexCount, info.uv);
        CopyRange(_job.allTriangles, ts, indexCount, info.triangles);
        if (info.mesh) GiveToMesh(*info.mesh, info);
        vs += vertexCount;
        ts += indexCount;
    }
}

void EyeSightMeshGenerator::ProcessRemoveRequests() {
    ListUtility::Iterate(_removeRequestedTransforms,
                         [this](TransformHandle meshTransform) { RemoveMeshTransform(meshTransform); });
    _removeRequestedTransforms.clear();
}

void EyeSightMeshGenerator::RemoveMeshTransform(TransformHandle meshTransform) {
    const int i = IndexOf(meshTransform);
    if (i < 0) return;
    const auto index = static_cast<std::size_t>(i);
    SwapWithLastAndRemove(_meshTransforms, index);
    SwapWithLastAndRemove(_eyeSightArcInfos, index);
    SwapWithLastAndRemove(_eyesightMeshInfos, index);
}

int EyeSightMeshGenerator::IndexOf(const TransformHandle& meshTransform) const {
    if (!meshTransform.Id()) return -1;
    const auto it = std::find(_meshTransforms.begin(), _meshTransforms.end(), meshTransform);
    return it == _meshTransforms.end() ? -1 : static_cast<int>(it - _meshTransforms.begin());
}

} // namespace TazuLabs::EyeSight
