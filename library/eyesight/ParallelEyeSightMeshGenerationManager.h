#pragma once
// ParallelEyeSightMeshGenerationManager: the once-per-frame driver of the sight cones. In its Update
// it applies queued registrations, turns every cone into a fan of rays, casts all rays in one batch
// and builds all cone meshes in one parallel job, then applies queued removals. Each job is waited
// for at once: nothing is in flight after the call. Frame thread only.
#include <vector>

#include "library/eyesight/EyeSightRecords.h"
#include "library/eyesight/ProfilerMarker.h"
#include "platform/scene/Component.h"

namespace TazuLabs::EyeSight {

class EyeSightMeshGenerator;
class EyeSightParallelRaycasterManager;
class EyeSightArcToRayCastInfo;

class ParallelEyeSightMeshGenerationManager : public engine::Component {
public:
    // One whole frame of cone work (what Update does), timed by Marker(). Logs an error once and
    // does nothing while one of the three designer references is missing.
    void RunFrame();
    void Update() override { RunFrame(); }

    // Timing of RunFrame, named "EyeSight".
    const ProfilerMarker& Marker() const { return _marker; }

    void SetReferences(EyeSightMeshGenerator* generator, EyeSightParallelRaycasterManager* raycasterManager,
                       EyeSightArcToRayCastInfo* arcToRayCastInfo);
    void VisitFields(engine::FieldVisitor& v) override;

private:
    bool ReferencesPresent();

    engine::Handle<EyeSightMeshGenerator> _eyeSightMeshGenerator;
    engine::Handle<EyeSightParallelRaycasterManager> _parallelRaycasterManager;
    engine::Handle<EyeSightArcToRayCastInfo> _eyeSightArcToRayCastInfo;
    ProfilerMarker _marker{"EyeSight"};
    std::vector<EyeSightArcInfo> _arcs; // this frame's copy of the registered arcs (storage reused)
    bool _reportedMissing = false;
};

} // namespace TazuLabs::EyeSight
