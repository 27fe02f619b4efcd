#pragma once
// SkinnedMeshBlendShapes: the named blend-shape weights of a skinned mesh (a face's expressions), 0..100
// each. The renderer applies them when it draws the mesh. Frame thread only.
// Designer field "_blendShapes": [{"name": "Smile", "weight": 0}, ...] (index = position in the list).
#include <string>
#include <string_view>
#include <vector>

#include "platform/scene/Component.h"

namespace engine {

struct BlendShape {
    std::string name;
    float weight = 0; // 0..100
    void VisitFields(FieldVisitor& v);
};

class SkinnedMeshBlendShapes : public Component {
public:
    int BlendShapeCount() const { return static_cast<int>(_blendShapes.size()); }
    int GetBlendShapeIndex(std::string_view name) const; // -1 when unknown
    std::string_view GetBlendShapeName(int index) const; // empty when out of range
    // Out of range: a warning and 0 / no change.
    float GetBlendShapeWeight(int index) const;
    void SetBlendShapeWeight(int index, float weight); // clamped to 0..100
    void AddBlendShape(std::string name, float weight = 0);

    void VisitFields(FieldVisitor& v) override;

private:
    bool Check(int index) const;
    std::vector<BlendShape> _blendShapes;
};

} // namespace engine
