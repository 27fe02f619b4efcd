#pragma once
// Characters built from primitives as rigs of named bones, so animation, hand targets and ragdolls
// have something to move. Each bone is an empty object placed at its joint; its look is a child
// "<Bone>Mesh" with a MeshRenderer, so turning a bone swings the limb about the joint.
// Bones: "Hips" (under the root) -> "Spine" -> "Head"; "Spine" -> "LeftArm"/"RightArm" (upper arms,
// at the shoulders) -> "LeftForearm"/"RightForearm" (at the elbows) -> "LeftHand"/"RightHand"; "Hips" ->
// "LeftLeg"/"RightLeg". Sizes for a character 1.8 units tall with its feet at the root; a straight
// arm is UpperArmLength + ForearmLength long from shoulder to the centre of the hand. Bones and their looks
// take the layer of the object they are built under. Frame thread only.
#include <memory>

#include "platform/core/Math.h"
#include "platform/scene/Component.h"
#include "platform/scene/GameObject.h"

namespace engine {

// Colours and size of a primitive character. Also a data asset: the game's characters are files of
// these (assets/rigs/). The defaults are a neutral grey figure.
struct RigStyle {
    Color body{0.7f, 0.7f, 0.7f, 1};
    Color head{0.85f, 0.85f, 0.85f, 1};
    Color limbs{0.5f, 0.5f, 0.5f, 1};
    float height = 1.8f; // world units, feet to top of the head
    void VisitFields(FieldVisitor& v);
};

struct CharacterRig {
    Handle<Transform> hips, spine, head, leftArm, rightArm, leftForearm, rightForearm, leftHand, rightHand,
        leftLeg, rightLeg;
    bool Complete() const;
};

// Shoulder to elbow and elbow to hand, world units, for a character of the default height.
inline constexpr float UpperArmLength = 0.34f;
inline constexpr float ForearmLength = 0.32f;

// Adds the bones under `root` and returns them. Bones that already exist by name are reused (their
// meshes are not added twice).
CharacterRig BuildPrimitiveRig(GameObject& root, const RigStyle& style = {});
// Finds the bones of a rig built earlier (absent handles where a bone is missing).
CharacterRig FindRig(Transform& root);

// Designer-placed form: builds the rig under its object when created.
// Designer fields: "_preset" (a RigStyle asset, applied first), then "_bodyColor", "_headColor",
// "_limbColor", "_height" overriding it.
class PrimitiveRig : public Component {
public:
    void Awake() override;
    const CharacterRig& Rig() const { return _rig; }
    void VisitFields(FieldVisitor& v) override;

private:
    AssetRef<RigStyle> _preset;
    RigStyle _style;
    CharacterRig _rig;
};

} // namespace engine
