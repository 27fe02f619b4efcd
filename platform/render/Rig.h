#pragma once
// Characters built from primitives as rigs of named bones, so animation, hand targets and ragdolls
// have something to move. Each bone is an empty object placed at its joint; its look is a child
// "<Bone>Mesh" with a MeshRenderer, so turning a bone swings the limb about the joint.
// Bones: "Hips" (under the root) -> "Spine" -> "Head"; "Spine" -> "LeftArm"/"RightArm" -> "LeftHand"/
// "RightHand"; "Hips" -> "LeftLeg"/"RightLeg". Sizes for a character 1.8 units tall with its feet at
// the root. Bones and their looks take the layer of the object they are built under. Frame thread only.
#include <memory>

#include "platform/core/Math.h"
#include "platform/render/Palette.h"
#include "platform/scene/Component.h"
#include "platform/scene/GameObject.h"

namespace engine {

struct RigStyle {
    Color body = palette::Player;
    Color head = palette::Skin;
    Color limbs = palette::PlayerDark;
    float height = 1.8f; // world units, feet to top of the head

    static RigStyle Player() { return {}; }
    static RigStyle Enemy() { return {palette::Enemy, palette::Skin, palette::EnemyDark, 1.8f}; }
    static RigStyle Captive() { return {palette::Captive, palette::Skin, palette::Captive, 1.6f}; }
};

enum class RigPreset { Custom, Player, Enemy, Captive };

template <> struct EnumNames<RigPreset> {
    static constexpr std::array<EnumEntry, 4> entries{
        {{0, "Custom"}, {1, "Player"}, {2, "Enemy"}, {3, "Captive"}}};
};

struct CharacterRig {
    Handle<Transform> hips, spine, head, leftArm, rightArm, leftHand, rightHand, leftLeg, rightLeg;
    bool Complete() const;
};

// Adds the bones under `root` and returns them. Bones that already exist by name are reused (their
// meshes are not added twice).
CharacterRig BuildPrimitiveRig(GameObject& root, const RigStyle& style = {});
// Finds the bones of a rig built earlier (absent handles where a bone is missing).
CharacterRig FindRig(Transform& root);

// Designer-placed form: builds the rig under its object when created.
// Designer fields: "_preset" (Player, Enemy, Captive: the palette's colours; Custom: the colour
// fields), "_bodyColor", "_headColor", "_limbColor", "_height".
class PrimitiveRig : public Component {
public:
    void Awake() override;
    const CharacterRig& Rig() const { return _rig; }
    void VisitFields(FieldVisitor& v) override;

private:
    RigPreset _preset = RigPreset::Custom;
    RigStyle _style;
    CharacterRig _rig;
};

} // namespace engine
