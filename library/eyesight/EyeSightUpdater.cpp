#include "library/eyesight/EyeSightUpdater.h"

#include "library/eyesight/EyeSightMeshGenerator.h"
#include "library/timers/TazuTimer.h"
#include "platform/render/Renderer.h"

namespace TazuLabs::EyeSight {

void EyeSightUpdater::SetMeshFilter(engine::MeshFilter* meshFilter) {
    _meshFilter = engine::Handle(meshFilter);
}

void EyeSightUpdater::Awake() {
    _eyeSightMeshGenerator = engine::Handle(EyeSightMeshGenerator::Instance());
}

void EyeSightUpdater::OnEnable() {
    RequestAdd();
}

void EyeSightUpdater::Start() {
    RequestAdd(); // a duplicate of the enable-time request; the generator keeps one entry
    // The timer is tied to this component: it stops by itself if the cone goes away first.
    engine::Handle<EyeSightUpdater> self(this);
    TazuTimer::DelayedCallback(MeshHandOverDelay, [self] {
        if (EyeSightUpdater* updater = self.Get()) {
            updater->_isInitialized = true;
            if (EyeSightMeshGenerator* generator = updater->_eyeSightMeshGenerator.Get())
                updater->HandOverMesh(*generator);
        }
    })->SetOwner(this);
}

void EyeSightUpdater::LateUpdate() {
    if (!_isInitialized || _isDestroyed) return;
    EyeSightMeshGenerator* generator = _eyeSightMeshGenerator.Get();
    if (!generator) return;
    // The mesh (absent when not registered) and the apex for the next frame's rays, in one look-up.
    GiveMesh(generator->RefreshCone(transform()));
}

void EyeSightUpdater::OnDisable() {
    RequestRemove();
}

void EyeSightUpdater::OnDestroy() {
    RequestRemove();
    _isDestroyed = true;
}

void EyeSightUpdater::RequestAdd() {
    if (EyeSightMeshGenerator* generator = _eyeSightMeshGenerator.Get())
        generator->RequestAddMesh(engine::Handle(transform()), _radius, _angle);
}

void EyeSightUpdater::RequestRemove() {
    if (EyeSightMeshGenerator* generator = _eyeSightMeshGenerator.Get())
        generator->RequestRemoveMeshTransform(engine::Handle(transform()));
}

void EyeSightUpdater::HandOverMesh(const EyeSightMeshGenerator& generator) {
    GiveMesh(generator.MeshOf(engine::Handle(transform())));
}

void EyeSightUpdater::GiveMesh(const std::shared_ptr<engine::Mesh>& mesh) {
    engine::MeshFilter* filter = _meshFilter.Get();
    if (filter && filter->GetMesh() != mesh) filter->SetMesh(mesh); // every frame: skip the pointer copies
}

void EyeSightUpdater::VisitFields(engine::FieldVisitor& v) {
    v.Field("_radius", _radius, engine::NonNegative);
    v.Field("_angle", _angle, engine::Between(0, 360));
    v.Field("_meshFilter", _meshFilter);
}

} // namespace TazuLabs::EyeSight
