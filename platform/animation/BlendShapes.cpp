/*
 * Holds a mesh's blend-shape weights in a list where position is the index, and registers this
 * module's component types. Callers look up an index by name once and then read or set the weight
 * through it, with Check guarding both directions.
 */
#include "platform/animation/BlendShapes.h"

#include <algorithm>

#include "platform/animation/AnimationComponents.h"
#include "platform/animation/PoseDriver.h"
#include "platform/core/Log.h"
#include "platform/scene/ComponentRegistry.h"

namespace engine {

void BlendShape::VisitFields(FieldVisitor& v) {
    v.Field("name", name);
    v.Field("weight", weight);
}

void SkinnedMeshBlendShapes::VisitFields(FieldVisitor& v) {
    v.Field("_blendShapes", _blendShapes);
}

int SkinnedMeshBlendShapes::GetBlendShapeIndex(std::string_view name) const {
    for (std::size_t i = 0; i < _blendShapes.size(); ++i)
        if (_blendShapes[i].name == name) return static_cast<int>(i);
    // With duplicate names the loop above returns the first. This -1 can be passed on to the
    // weight methods, where Check turns it into a warning.
    return -1;
}

std::string_view SkinnedMeshBlendShapes::GetBlendShapeName(int index) const {
    // The view refers to the stored string and may dangle once AddBlendShape makes the list grow.
    return index >= 0 && index < BlendShapeCount() ? std::string_view(_blendShapes[index].name)
                                                   : std::string_view{};
}

bool SkinnedMeshBlendShapes::Check(int index) const {
    if (index >= 0 && index < BlendShapeCount()) return true;
    // Logged on each bad call, not once, so a wrong index used every frame repeats the warning.
    Log::Warning("Blend shape index " + std::to_string(index) + " out of range on '" + gameObject().Name() +
                 "' (it has " + std::to_string(BlendShapeCount()) + ")");
    return false;
}

float SkinnedMeshBlendShapes::GetBlendShapeWeight(int index) const {
    return Check(index) ? _blendShapes[index].weight : 0.0f;
}

void SkinnedMeshBlendShapes::SetBlendShapeWeight(int index, float weight) {
    // 130 is stored as 100 and -5 as 0.
    if (Check(index)) _blendShapes[index].weight = std::clamp(weight, 0.0f, 100.0f);
}

void SkinnedMeshBlendShapes::AddBlendShape(std::string name, float weight) {
    _blendShapes.push_back(BlendShape{std::move(name), std::clamp(weight, 0.0f, 100.0f)});
}

void RegisterAnimationComponents() {
    ComponentRegistry::Register<Animator>("Animator");
    ComponentRegistry::Register<SkinnedMeshBlendShapes>("SkinnedMeshBlendShapes");
    ComponentRegistry::Register<PoseDriver>("PoseDriver");
}

} // namespace engine
