/*
 * Builds a humanoid out of primitive shapes as a tree of bone objects, and finds such a tree again
 * by path. Each bone is looked up or created under its parent, and only a newly created one gets a
 * visible child mesh, so building twice under one root adds nothing the second time. Both routes
 * return the bones as handles in a CharacterRig. The component form collects a style from its
 * designer fields and builds once on Awake, so the fields have to be visited before that to affect
 * the figure.
 */
#include "platform/render/Rig.h"

#include "platform/render/Renderer.h"
#include "platform/scene/Scene.h"

namespace engine {

namespace {
Transform& Bone(Transform& parent, const char* name, Vector3 localPosition, bool& created) {
    // An existing bone is returned as it stands: its position and layer are not updated, so
    // rebuilding with another height does not resize it.
    if (Transform* existing = parent.Find(name)) {
        created = false;
        return *existing;
    }
    created = true;
    GameObject& go = parent.gameObject().scene().CreateObject(name, &parent);
    go.SetLayer(parent.gameObject().Layer()); // a character's bones share its layer
    go.transform().SetLocalPosition(localPosition);
    return go.transform();
}

void Look(Transform& bone, PrimitiveType shape, Vector3 offset, Vector3 scale,
          const std::shared_ptr<Material>& material) {
    // The shape gets its own child object because its scale must not reach the bone. A scale on
    // the bone would be inherited by the bones below it and distort their offsets.
    GameObject& go = bone.gameObject().scene().CreateObject(bone.gameObject().Name() + "Mesh", &bone);
    go.SetLayer(bone.gameObject().Layer());
    go.transform().SetLocalPosition(offset);
    go.transform().SetLocalScale(scale);
    go.AddComponent<MeshFilter>().SetMesh(Mesh::Primitive(shape));
    go.AddComponent<MeshRenderer>().SetSharedMaterial(material);
}
} // namespace

void RigStyle::VisitFields(FieldVisitor& v) {
    v.Field("body", body);
    v.Field("head", head);
    v.Field("limbs", limbs);
    v.Field("height", height);
}

// Can turn false again later, since a handle to a destroyed bone reads as null.
bool CharacterRig::Complete() const {
    return hips && spine && head && leftArm && rightArm && leftForearm && rightForearm && leftHand &&
           rightHand && leftLeg && rightLeg;
}

CharacterRig BuildPrimitiveRig(GameObject& root, const RigStyle& style) {
    // Every offset and size below is written for a height of 1.8 and multiplied by k. A height of
    // 0.9 gives k = 0.5, which puts the hips at 0.45 instead of 0.9.
    const float k = style.height / 1.8f;
    // One material per colour is shared by all the parts that use it, so editing it through
    // SharedMaterial recolours them together, while a part's GetMaterial splits that part off.
    auto body = std::make_shared<Material>(style.body);
    auto head = std::make_shared<Material>(style.head);
    auto limbs = std::make_shared<Material>(style.limbs);
    CharacterRig rig;
    // Each Bone call overwrites this flag, so it has to be tested before the next bone is made.
    bool made = false;
    // Positions are relative to the parent bone, so heights add up along the chain. At default
    // height the shoulders sit at 0.9 + 0.1 + 0.52 = 1.52, and a hanging hand is centred at 1.52 -
    // 0.34 - 0.32 = 0.86.
    Transform& hips = Bone(root.transform(), "Hips", Vector3(0, 0.9f, 0) * k, made);
    if (made)
        Look(hips, PrimitiveType::Cube, Vector3(0, 0.02f, 0) * k, Vector3(0.42f, 0.2f, 0.26f) * k, limbs);
    Transform& spine = Bone(hips, "Spine", Vector3(0, 0.1f, 0) * k, made);
    if (made)
        Look(spine, PrimitiveType::Cube, Vector3(0, 0.28f, 0) * k, Vector3(0.46f, 0.56f, 0.28f) * k, body);
    Transform& headBone = Bone(spine, "Head", Vector3(0, 0.62f, 0) * k, made);
    if (made) Look(headBone, PrimitiveType::Sphere, Vector3(0, 0.17f, 0) * k, Vector3(0.34f) * k, head);
    Transform* hands[2];
    Transform* arms[2];
    Transform* forearms[2];
    Transform* legs[2];
    for (int side = 0; side < 2; ++side) {
        // Mirrors the x offsets: side 0 is the left at negative x, so LeftArm lies at -0.3 and
        // RightArm at 0.3 from the spine.
        const float s = side == 0 ? -1.0f : 1.0f;
        const char* armName = side == 0 ? "LeftArm" : "RightArm";
        const char* forearmName = side == 0 ? "LeftForearm" : "RightForearm";
        const char* handName = side == 0 ? "LeftHand" : "RightHand";
        const char* legName = side == 0 ? "LeftLeg" : "RightLeg";
        // Upper arm and forearm each run a little past their joints, so a bent elbow stays closed.
        Transform& arm = Bone(spine, armName, Vector3(0.3f * s, 0.52f, 0) * k, made);
        if (made)
            Look(arm, PrimitiveType::Capsule, Vector3(0, -0.17f, 0) * k, Vector3(0.13f, 0.19f, 0.13f) * k,
                 limbs);
        Transform& forearm = Bone(arm, forearmName, Vector3(0, -UpperArmLength, 0) * k, made);
        if (made)
            Look(forearm, PrimitiveType::Capsule, Vector3(0, -0.16f, 0) * k, Vector3(0.12f, 0.18f, 0.12f) * k,
                 limbs);
        Transform& hand = Bone(forearm, handName, Vector3(0, -ForearmLength, 0) * k, made);
        if (made) Look(hand, PrimitiveType::Sphere, Vector3(0), Vector3(0.13f) * k, head);
        Transform& leg = Bone(hips, legName, Vector3(0.12f * s, -0.04f, 0) * k, made);
        if (made)
            Look(leg, PrimitiveType::Capsule, Vector3(0, -0.42f, 0) * k, Vector3(0.16f, 0.44f, 0.16f) * k,
                 limbs);
        // The references end with the loop body, so their addresses are kept for filling the
        // handles afterwards, index 0 being left.
        arms[side] = &arm;
        forearms[side] = &forearm;
        hands[side] = &hand;
        legs[side] = &leg;
    }
    rig.hips = Handle<Transform>(&hips);
    rig.spine = Handle<Transform>(&spine);
    rig.head = Handle<Transform>(&headBone);
    rig.leftArm = Handle<Transform>(arms[0]);
    rig.rightArm = Handle<Transform>(arms[1]);
    rig.leftForearm = Handle<Transform>(forearms[0]);
    rig.rightForearm = Handle<Transform>(forearms[1]);
    rig.leftHand = Handle<Transform>(hands[0]);
    rig.rightHand = Handle<Transform>(hands[1]);
    rig.leftLeg = Handle<Transform>(legs[0]);
    rig.rightLeg = Handle<Transform>(legs[1]);
    return rig;
}

// The paths spell out the same hierarchy that BuildPrimitiveRig creates, so renaming or
// reparenting a bone there means changing it here too. A missing bone also leaves those below it
// absent; for instance, without LeftArm there is no LeftForearm or LeftHand. Check Complete()
// before relying on all of them.
CharacterRig FindRig(Transform& root) {
    CharacterRig rig;
    rig.hips = Handle<Transform>(root.Find("Hips"));
    rig.spine = Handle<Transform>(root.Find("Hips/Spine"));
    rig.head = Handle<Transform>(root.Find("Hips/Spine/Head"));
    rig.leftArm = Handle<Transform>(root.Find("Hips/Spine/LeftArm"));
    rig.rightArm = Handle<Transform>(root.Find("Hips/Spine/RightArm"));
    rig.leftForearm = Handle<Transform>(root.Find("Hips/Spine/LeftArm/LeftForearm"));
    rig.rightForearm = Handle<Transform>(root.Find("Hips/Spine/RightArm/RightForearm"));
    rig.leftHand = Handle<Transform>(root.Find("Hips/Spine/LeftArm/LeftForearm/LeftHand"));
    rig.rightHand = Handle<Transform>(root.Find("Hips/Spine/RightArm/RightForearm/RightHand"));
    rig.leftLeg = Handle<Transform>(root.Find("Hips/LeftLeg"));
    rig.rightLeg = Handle<Transform>(root.Find("Hips/RightLeg"));
    return rig;
}

void PrimitiveRig::Awake() {
    // The style is read only at this point. Later changes to the fields alter _style but not the
    // bones or materials already built.
    _rig = BuildPrimitiveRig(gameObject(), _style);
}

void PrimitiveRig::VisitFields(FieldVisitor& v) {
    const std::string before = _preset.path;
    v.Field("_preset", _preset);
    // The preset is copied only when its path changes, because copying it on each visit would wipe
    // the overrides below. With a preset height of 1.2 and a _height of 2, the result is 2, and it
    // stays 2 on later visits.
    if (_preset && _preset.path != before) _style = *_preset;
    v.Field("_bodyColor", _style.body);
    v.Field("_headColor", _style.head);
    v.Field("_limbColor", _style.limbs);
    v.Field("_height", _style.height);
}

} // namespace engine
