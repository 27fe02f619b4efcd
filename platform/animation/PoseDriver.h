#pragma once
// PoseDriver: applies an Animator's state to the named bones of a rig every frame, in the after-update
// phase (after the animator's IK pass, before drawing). What the bones do is content (a PoseSet asset):
// - a locomotion cycle on the base layer whose stride (swing amplitude) and rate (cycles per unit
//   travelled) follow a float parameter, "WalkingSpeed" by default;
// - poses, each on a named animator layer, behind a parameter: a Bool pose holds while the bool is
//   true; a Trigger pose becomes the layer's pose when its trigger is set (consumed here) and holds
//   until another trigger of the layer, or for `duration` seconds when that is above 0; a pose with no
//   parameter is the layer's pose otherwise. Poses cross-fade over `fadeTime` and are blended over
//   what is below them by the layer's weight (the base layer always weighs 1).
// Channels turn a bone from its rest rotation by `rotation + swing * sin(2 pi (cycle + phase))`
// degrees, where `cycle` is the locomotion cycle or the seconds in the pose times `rate`.
// - two-bone IK chains (an arm: upper bone, lower bone, end bone, each the child of the one before),
//   each serving one of the animator's hand IK goals. After the layers, a chain whose goal has a
//   position weight above 0 is solved to put its end bone on the goal, the middle joint bending
//   toward the chain's `pole` (a direction in the driver object's space); the two bones then turn
//   from their animated rotations toward the solution by the weight (0 = as animated, 1 = on the
//   goal). A goal out of reach leaves the chain straight, pointing at it. A rotation weight above 0
//   turns the end bone toward the goal's rotation the same way.
// When the animator is rebound, every layer drops its pose. Everything is resolved in Start; a frame
// allocates nothing. Frame thread only.
#include <string>
#include <vector>

#include "platform/animation/Animator.h"
#include "platform/core/Math.h"
#include "platform/scene/Component.h"
#include "platform/scene/Fields.h"

namespace engine {

struct BoneChannel {
    std::string bone;    // path under the driver's object, e.g. "Hips/LeftLeg"
    Vector3 rotation{0}; // degrees, added to the rest rotation
    Vector3 swing{0};    // degrees of amplitude of the oscillation
    float phase = 0;     // in cycles (0.5 = opposite)
    void VisitFields(FieldVisitor& v);
};

struct LocomotionClip {
    std::string speedParameter = "WalkingSpeed";
    float cyclesPerUnit = 0.6f; // full cycles per world unit travelled
    float fullStrideSpeed = 4;  // units per second at which the swing reaches its full amplitude
    std::vector<BoneChannel> bones;
    void VisitFields(FieldVisitor& v);
};

struct PoseClip {
    std::string name;
    std::string layer;      // animator layer name; empty = the base layer
    std::string parameter;  // Bool or Trigger parameter of the animator; empty = the layer's default
    float fadeTime = 0.15f; // seconds
    float duration = 0;     // seconds a trigger pose lasts; 0 = until the next trigger
    float rate = 0;         // cycles per second of its swings
    std::vector<BoneChannel> bones;
    void VisitFields(FieldVisitor& v);
};

struct IKChainClip {
    AvatarIKGoal goal = AvatarIKGoal::LeftHand;
    std::string upper, lower, end; // bone paths under the driver's object, e.g. "Hips/Spine/LeftArm"
    Vector3 pole{0, 0, -1};        // where the middle joint points (driver object space; need not be unit)
    void VisitFields(FieldVisitor& v);
};

struct PoseSet {
    LocomotionClip locomotion;
    std::vector<PoseClip> poses;
    std::vector<IKChainClip> ik;
    void VisitFields(FieldVisitor& v);
};

// Designer fields: "_animator" (default: the Animator on this object), "_clips" (a PoseSet asset).
class PoseDriver : public Component {
public:
    void Start() override;
    void LateUpdate() override;
    void VisitFields(FieldVisitor& v) override;

    // Content in code (tests); call before Start.
    void SetClips(std::shared_ptr<PoseSet> clips) { _clips.asset = std::move(clips); }
    // The pose now shown on an animator layer (empty when none), and the locomotion cycle (cycles).
    std::string_view CurrentPose(int layerIndex) const;
    float LocomotionCycle() const { return _cycle; }
    // Advances by `deltaTime` seconds and applies (LateUpdate does this with the frame time).
    void Step(float deltaTime);

private:
    struct Channel {
        int slot;
        Vector3 rotation, swing;
        float phase;
    };
    struct Pose {
        const PoseClip* clip;
        int parameterId;
        AnimatorParameterType parameterType;
        std::vector<int> channelOfSlot; // -1 where the pose leaves the bone alone
        std::vector<Channel> channels;
    };
    struct Layer {
        int animatorIndex;
        std::vector<int> poses; // indices into _poses
        int current = -1, previous = -1, triggered = -1;
        float fade = 1, timeInPose = 0, previousTime = 0;
    };
    struct Slot {
        Handle<Transform> bone;
        Quaternion rest;
    };
    struct Chain {
        AvatarIKGoal goal;
        Handle<Transform> upper, lower, end;
        Vector3 pole;
    };

    int SlotOf(const std::string& bone, const char* where);
    std::vector<Channel> Resolve(const std::vector<BoneChannel>& bones, const char* where);
    void ChooseState(Layer& layer, float deltaTime);
    Quaternion Evaluate(const Pose& pose, int slot, float time) const;
    void ApplyLayer(const Layer& layer);
    void ResolveChains(const std::vector<IKChainClip>& chains);
    void Solve(const Chain& chain);

    Handle<Animator> _animator;
    AssetRef<PoseSet> _clips;
    bool _ready = false;
    std::vector<Slot> _slots;
    std::vector<Quaternion> _offsets; // per slot, this frame's rotation from rest
    std::vector<Channel> _locomotion;
    int _speedId = 0, _rebinds = 0;
    float _cycle = 0;
    std::vector<Pose> _poses;
    std::vector<Layer> _layers;
    std::vector<Chain> _chains;
};

} // namespace engine
