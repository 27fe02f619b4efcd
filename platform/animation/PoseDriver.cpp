/*
 * Turns an Animator's parameters, layer weights and IK goals into local bone rotations in
 * LateUpdate. Start resolves bone names to slots, each holding a bone and its rest rotation. Step
 * then fills _offsets, one rotation per slot relative to rest, from the locomotion cycle first and
 * from the layers after it, in ascending order so that higher layers blend over lower ones. The
 * bones are written before the IK chains are solved, because the solver starts from the animated
 * pose it reads back from them.
 */
#include "platform/animation/PoseDriver.h"

#include <algorithm>
#include <cmath>

#include "platform/core/Log.h"
#include "platform/core/Time.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Transform.h"

namespace engine {

void BoneChannel::VisitFields(FieldVisitor& v) {
    v.Field("bone", bone);
    v.Field("rotation", rotation);
    v.Field("swing", swing);
    v.Field("phase", phase);
}

void LocomotionClip::VisitFields(FieldVisitor& v) {
    v.Field("speedParameter", speedParameter);
    v.Field("cyclesPerUnit", cyclesPerUnit, AtLeast(0));
    // The lower bound keeps the divisor of the stride amplitude in Step above zero.
    v.Field("fullStrideSpeed", fullStrideSpeed, AtLeast(0.01f));
    v.Field("bones", bones);
}

void PoseClip::VisitFields(FieldVisitor& v) {
    v.Field("name", name);
    v.Field("layer", layer);
    v.Field("parameter", parameter);
    v.Field("fadeTime", fadeTime, AtLeast(0));
    v.Field("duration", duration, AtLeast(0));
    v.Field("rate", rate, AtLeast(0));
    v.Field("bones", bones);
}

void IKChainClip::VisitFields(FieldVisitor& v) {
    v.Field("goal", goal);
    v.Field("upper", upper);
    v.Field("lower", lower);
    v.Field("end", end);
    v.Field("pole", pole);
}

void PoseSet::VisitFields(FieldVisitor& v) {
    v.Field("locomotion", locomotion);
    v.Field("poses", poses);
    v.Field("ik", ik);
}

void PoseDriver::VisitFields(FieldVisitor& v) {
    v.Field("_animator", _animator);
    v.Field("_clips", _clips);
}

int PoseDriver::SlotOf(const std::string& bone, const char* where) {
    Transform* t = transform().Find(bone);
    if (!t) {
        Log::Error("PoseDriver on '" + gameObject().Name() + "': " + where + " names bone '" + bone +
                   "', which the rig does not have");
        return -1;
    }
    // Clips that name the same bone share one slot, which is what lets layers blend over each
    // other and over locomotion.
    for (std::size_t i = 0; i < _slots.size(); ++i)
        if (_slots[i].bone.Get() == t) return static_cast<int>(i);
    // The rotation the bone has now becomes its rest pose, so this has to run before Step first
    // turns the bone.
    _slots.push_back(Slot{Handle<Transform>(t), t->LocalRotation()});
    return static_cast<int>(_slots.size()) - 1;
}

std::vector<PoseDriver::Channel> PoseDriver::Resolve(const std::vector<BoneChannel>& bones,
                                                     const char* where) {
    std::vector<Channel> out;
    // A channel whose bone is missing is left out after the error; the clip's other bones still
    // move.
    for (const BoneChannel& b : bones)
        if (const int slot = SlotOf(b.bone, where); slot >= 0)
            out.push_back(Channel{slot, b.rotation, b.swing, b.phase});
    return out;
}

void PoseDriver::Start() {
    if (!_animator) _animator = Handle<Animator>(GetComponent<Animator>());
    Animator* animator = _animator.Get();
    if (!animator || !_clips) {
        Log::Error("PoseDriver on '" + gameObject().Name() +
                   "': " + (animator ? "no clips (\"_clips\")" : "no Animator to read"));
        // _ready stays false, so Step does nothing from here on.
        return;
    }
    const PoseSet& set = *_clips;
    _locomotion = Resolve(set.locomotion.bones, "the locomotion clip");
    _speedId = Animator::StringToHash(set.locomotion.speedParameter);
    if (!_locomotion.empty() && !animator->HasParameter(set.locomotion.speedParameter)) {
        Log::Error("PoseDriver on '" + gameObject().Name() + "': the locomotion clip follows parameter '" +
                   set.locomotion.speedParameter + "', which the animator does not have");
        // With no channels left, Step takes the speed as 0 and does not query the missing
        // parameter. The slots remain, so these bones still go back to rest and can be moved by
        // layers.
        _locomotion.clear();
    }
    for (const PoseClip& clip : set.poses) {
        // A pose without a layer name goes on the base layer.
        const int layerIndex = clip.layer.empty() ? 0 : animator->GetLayerIndex(clip.layer);
        if (layerIndex < 0) {
            Log::Error("PoseDriver on '" + gameObject().Name() + "': pose '" + clip.name + "' is on layer '" +
                       clip.layer + "', which the animator does not have");
            continue;
        }
        // The pose keeps a pointer into the clip set, so the set's poses must stay in place while
        // the driver runs. Float is a placeholder that remains when the clip has no parameter;
        // ChooseState tests for that before it looks at the type.
        Pose pose{&clip, Animator::StringToHash(clip.parameter), AnimatorParameterType::Float, {}, {}};
        if (!clip.parameter.empty()) {
            const auto& params = animator->Parameters();
            const auto it = std::find_if(params.begin(), params.end(), [&](const AnimatorParameter& p) {
                return p.name == clip.parameter;
            });
            if (it == params.end() || it->type == AnimatorParameterType::Float) {
                Log::Error("PoseDriver on '" + gameObject().Name() + "': pose '" + clip.name +
                           "' waits for parameter '" + clip.parameter +
                           "', which the animator has not as a Bool or Trigger");
                continue;
            }
            pose.parameterType = it->type;
        }
        pose.channels = Resolve(clip.bones, "a pose");
        // Layers are created on demand, so an animator layer without an accepted pose has no
        // entry. The order of poses within a layer is the clip order, and ChooseState uses it as
        // priority.
        auto layer = std::find_if(_layers.begin(), _layers.end(),
                                  [&](const Layer& l) { return l.animatorIndex == layerIndex; });
        if (layer == _layers.end()) layer = _layers.insert(_layers.end(), Layer{layerIndex, {}});
        // This is the index the pose gets from the push_back below, so the two lines must keep
        // their order.
        layer->poses.push_back(static_cast<int>(_poses.size()));
        _poses.push_back(std::move(pose));
    }
    std::sort(_layers.begin(), _layers.end(),
              [](const Layer& a, const Layer& b) { return a.animatorIndex < b.animatorIndex; });
    ResolveChains(set.ik); // before the per-slot tables: the chains' bones are slots too
    for (Pose& pose : _poses) {
        // Maps a slot to the pose's channel, or -1 where the pose leaves the bone alone. With six
        // slots and channels on slots 4 and 2, the table reads -1, -1, 1, -1, 0, -1. If a pose
        // names a bone twice, the later channel wins.
        pose.channelOfSlot.assign(_slots.size(), -1);
        for (std::size_t c = 0; c < pose.channels.size(); ++c)
            pose.channelOfSlot[pose.channels[c].slot] = static_cast<int>(c);
    }
    _offsets.assign(_slots.size(), Quaternion(1, 0, 0, 0));
    // Recorded now so that the first Step does not take earlier rebinds for a new reset.
    _rebinds = animator->RebindCount();
    _ready = true;
}

void PoseDriver::ResolveChains(const std::vector<IKChainClip>& chains) {
    for (const IKChainClip& clip : chains) {
        const std::string goal = EnumNames<AvatarIKGoal>::entries[static_cast<int>(clip.goal) & 1].name;
        const std::string where = "PoseDriver on '" + gameObject().Name() + "': the " + goal + " IK chain";
        Transform* bones[3] = {transform().Find(clip.upper), transform().Find(clip.lower),
                               transform().Find(clip.end)};
        const std::string* paths[3] = {&clip.upper, &clip.lower, &clip.end};
        bool usable = true;
        // Stops at the first fault, so a chain logs one error. Each bone must be a direct child of
        // the one before, because Solve stacks their local transforms without looking for bones in
        // between.
        for (int i = 0; i < 3 && usable; ++i) {
            if (!bones[i]) {
                Log::Error(where + " names bone '" + *paths[i] + "', which the rig does not have");
                usable = false;
            } else if (i > 0 && bones[i]->Parent() != bones[i - 1]) {
                Log::Error(where + ": bone '" + *paths[i] + "' is not a child of '" + *paths[i - 1] + "'");
                usable = false;
            }
        }
        if (!usable) continue;
        // Solve turns the rotations it finds on the bones. Without slots that reset them, its
        // turns would pile up from frame to frame.
        for (int i = 0; i < 3; ++i) // back to the animated pose every frame, solved or not
            SlotOf(*paths[i], "an IK chain");
        _chains.push_back(Chain{clip.goal, Handle<Transform>(bones[0]), Handle<Transform>(bones[1]),
                                Handle<Transform>(bones[2]), clip.pole});
    }
}

std::string_view PoseDriver::CurrentPose(int layerIndex) const {
    // Gives an empty view both for a layer without poses and for one where no pose is current.
    // During a cross-fade the incoming pose is reported.
    for (const Layer& l : _layers)
        if (l.animatorIndex == layerIndex && l.current >= 0) return _poses[l.current].clip->name;
    return {};
}

void PoseDriver::LateUpdate() {
    Step(Time::DeltaTime());
}

namespace {
constexpr float TwoPi = 6.28318530718f;

struct ChainTurns {
    Quaternion upper{1, 0, 0, 0}, lower{1, 0, 0, 0}; // world-space turns of the two bones
};

// The cross product with Up vanishes when v is parallel to it, and Right serves then. The result
// is not unit length; TwoBoneTurns normalizes it.
Vector3 AnyPerpendicular(const Vector3& v) {
    const Vector3 c = Cross(v, axis::Up);
    return SqrMagnitude(c) > 1e-8f ? c : Cross(v, axis::Right);
}

// The turns that put the end of the chain shoulder (a) - elbow (b) - hand (c) on `target`, the elbow
// bending toward `pole`; out of reach, the chain lies straight toward the target.
ChainTurns TwoBoneTurns(const Vector3& a, const Vector3& b, const Vector3& c, const Vector3& target,
                        const Vector3& pole) {
    const float upper = Distance(a, b), lower = Distance(b, c);
    Vector3 dir = Normalized(target - a);
    // A target right on the shoulder gives no direction, so the current direction to the hand is
    // used. If that is zero too, or a bone has almost no length, the chain gets no turn.
    if (SqrMagnitude(dir) == 0) dir = Normalized(c - a);
    if (upper < 1e-5f || lower < 1e-5f || SqrMagnitude(dir) == 0) return {};
    // Limits the distance to what the two bones can span: lengths 3 and 4 reach from 1 to 7, so a
    // target 10 away is treated as 7 and the arm lies straight.
    const float reach = std::clamp(Distance(a, target), std::abs(upper - lower), upper + lower);
    // Keeps only the part of the pole at right angles to the target direction. If nothing is left,
    // the elbow stays on the side where it is now, and an arm that is already straight bends to an
    // arbitrary side.
    Vector3 bend = pole - dir * Dot(pole, dir);
    if (SqrMagnitude(bend) < 1e-8f) bend = (b - a) - dir * Dot(b - a, dir);
    if (SqrMagnitude(bend) < 1e-8f) bend = AnyPerpendicular(dir);
    bend = Normalized(bend);
    // Law of cosines for the angle at the shoulder. Lengths 3 and 4 with reach 5 give (9 + 25 -
    // 16) / 30 = 0.6 and a sine of 0.8, which puts the elbow 1.8 along the direction and 2.4 to
    // the side, exactly 4 from the target. A reach near zero would divide by zero, hence the
    // fallback.
    const float cosShoulder =
        reach > 1e-6f
            ? std::clamp((upper * upper + reach * reach - lower * lower) / (2 * upper * reach), -1.0f, 1.0f)
            : 1.0f;
    const float sinShoulder = std::sqrt(std::max(0.0f, 1 - cosShoulder * cosShoulder));
    const Vector3 elbow = a + (dir * cosShoulder + bend * sinShoulder) * upper;
    const Quaternion upperTurn = FromToRotation(b - a, elbow - a);
    // The lower bone is first carried along by the shoulder's turn; the elbow turn then covers
    // what is still missing.
    const Vector3 handAfter = elbow + upperTurn * (c - b);
    const Quaternion elbowTurn = FromToRotation(handAfter - elbow, a + dir * reach - elbow);
    // The lower bone's turn includes the upper one, so Solve can apply both directly to world
    // rotations.
    return {upperTurn, elbowTurn * upperTurn};
}

Quaternion ChannelRotation(const Vector3& rotation, const Vector3& swing, float phase, float cycle,
                           float amplitude) {
    const float s = std::sin(TwoPi * (cycle + phase)) * amplitude;
    return Euler(rotation + swing * s);
}
} // namespace

// Picks the layer's pose in order of priority: the first pose whose Bool is true, then the pose
// last triggered, then the first pose without a parameter. It then advances the clocks and the
// cross-fade that ApplyLayer reads.
void PoseDriver::ChooseState(Layer& layer, float deltaTime) {
    Animator& animator = *_animator;
    int chosen = -1, fallback = -1;
    for (int p : layer.poses) {
        const Pose& pose = _poses[p];
        if (pose.clip->parameter.empty()) {
            if (fallback < 0) fallback = p;
        } else if (pose.parameterType == AnimatorParameterType::Trigger) {
            if (animator.IsTriggerSet(pose.parameterId)) {
                // The trigger is consumed even if a Bool pose wins this step; layer.triggered
                // remembers it until that Bool goes false. If several triggers are set at once,
                // the last in clip order is kept.
                animator.ResetTrigger(pose.parameterId);
                layer.triggered = p;
                if (layer.current == p) layer.timeInPose = 0; // a repeated trigger replays it
            }
        } else if (chosen < 0 && animator.GetBool(pose.parameterId)) {
            chosen = p;
        }
    }
    if (layer.triggered >= 0) {
        const float duration = _poses[layer.triggered].clip->duration;
        // The clock of a triggered pose runs out only while it is the one showing. With duration
        // 1, time 0.98 and a step of 0.03 it is released in this step. A duration of 0 holds the
        // pose until another trigger takes its place.
        if (duration > 0 && layer.current == layer.triggered && layer.timeInPose + deltaTime >= duration)
            layer.triggered = -1;
    }
    if (chosen < 0) chosen = layer.triggered >= 0 ? layer.triggered : fallback;
    if (chosen != layer.current) {
        layer.previous = layer.current;
        // The outgoing pose takes its clock along and goes on swinging while it fades, instead of
        // freezing.
        layer.previousTime = layer.timeInPose;
        layer.current = chosen;
        layer.timeInPose = 0;
        // With no pose to go to there is no clip to supply a fade time, so a fixed 0.15 is used
        // for fading out.
        const float fadeTime = chosen >= 0 ? _poses[chosen].clip->fadeTime : 0.15f;
        layer.fade = fadeTime > 0 ? 0 : 1;
    } else {
        layer.timeInPose += deltaTime;
    }
    layer.previousTime += deltaTime;
    const float fadeTime = layer.current >= 0 ? _poses[layer.current].clip->fadeTime : 0.15f;
    // The fade already advances in the step that starts it: fade time 0.2 and a step of 0.05 give
    // 0.25 at once.
    if (layer.fade < 1) layer.fade = fadeTime > 0 ? std::min(1.0f, layer.fade + deltaTime / fadeTime) : 1;
}

Quaternion PoseDriver::Evaluate(const Pose& pose, int slot, float time) const {
    const int c = pose.channelOfSlot[slot];
    // A bone this pose does not move shows what the layers below produced, so a cross-fade can
    // blend between a pose and the motion underneath.
    if (c < 0) return _offsets[slot];
    const Channel& ch = pose.channels[c];
    return ChannelRotation(ch.rotation, ch.swing, ch.phase, time * pose.clip->rate, 1);
}

void PoseDriver::ApplyLayer(const Layer& layer) {
    const float weight = layer.animatorIndex == 0 ? 1 : _animator->GetLayerWeight(layer.animatorIndex);
    // A layer without a current pose still has work to do while its previous one fades out.
    if (weight <= 0 || (layer.current < 0 && layer.previous < 0)) return;
    const Pose* now = layer.current >= 0 ? &_poses[layer.current] : nullptr;
    const Pose* before = layer.fade < 1 && layer.previous >= 0 ? &_poses[layer.previous] : nullptr;
    for (std::size_t s = 0; s < _slots.size(); ++s) {
        const int slot = static_cast<int>(s);
        const bool touched = (now && now->channelOfSlot[s] >= 0) || (before && before->channelOfSlot[s] >= 0);
        if (!touched) continue;
        const Quaternion from = before ? Evaluate(*before, slot, layer.previousTime) : _offsets[s];
        const Quaternion to = now ? Evaluate(*now, slot, layer.timeInPose) : _offsets[s];
        const Quaternion target = layer.fade < 1 ? Slerp(from, to, layer.fade) : to;
        // The cross-fade comes first, then the layer weight over the result so far. A pose fading
        // in from nothing at fade 0.5 on a layer of weight 0.5 moves the bone a quarter of the
        // way.
        _offsets[s] = weight < 1 ? Slerp(_offsets[s], target, weight) : target;
    }
}

void PoseDriver::Solve(const Chain& chain) {
    const Animator& animator = *_animator;
    const float weight = animator.GetIKPositionWeight(chain.goal);
    const float turnWeight = animator.GetIKRotationWeight(chain.goal);
    Transform* upper = chain.upper.Get();
    Transform* lower = chain.lower.Get();
    Transform* end = chain.end.Get();
    if ((weight <= 0 && turnWeight <= 0) || !upper || !lower || !end) return;
    // World placements built down from the upper bone's parent once.
    const Transform* parent = upper->Parent();
    const Matrix4x4 parentMatrix = parent ? parent->LocalToWorldMatrix() : Matrix4x4(1);
    const Quaternion parentRotation = parent ? parent->Rotation() : QuaternionIdentity();
    const Matrix4x4 upperMatrix =
        parentMatrix * TRS(upper->LocalPosition(), upper->LocalRotation(), upper->LocalScale());
    const Matrix4x4 lowerMatrix =
        upperMatrix * TRS(lower->LocalPosition(), lower->LocalRotation(), lower->LocalScale());
    const Quaternion upperRotation = parentRotation * upper->LocalRotation();
    const Quaternion lowerRotation = upperRotation * lower->LocalRotation();
    ChainTurns turns;
    if (weight > 0) {
        const ChainTurns full =
            TwoBoneTurns(MultiplyPoint(parentMatrix, upper->LocalPosition()),
                         MultiplyPoint(upperMatrix, lower->LocalPosition()),
                         MultiplyPoint(lowerMatrix, end->LocalPosition()), animator.GetIKPosition(chain.goal),
                         transform().TransformDirection(chain.pole));
        // The weight scales the turns, not the hand's path: at 0.5 a turn of 60 degrees becomes
        // 30, so the hand need not be halfway to the goal.
        turns = {Slerp(QuaternionIdentity(), full.upper, weight),
                 Slerp(QuaternionIdentity(), full.lower, weight)};
    }
    const Quaternion newUpper = turns.upper * upperRotation;
    const Quaternion newLower = turns.lower * lowerRotation;
    upper->SetLocalRotation(Inverse(parentRotation) * newUpper);
    // The lower bone's parent has just turned, so its local rotation is taken against newUpper
    // rather than the animated rotation.
    lower->SetLocalRotation(Inverse(newUpper) * newLower);
    if (turnWeight > 0) {
        // Starts from the hand as the solved forearm carries it. With a rotation weight of 0 the
        // hand keeps its local rotation and simply follows the arm.
        const Quaternion hand =
            Slerp(newLower * end->LocalRotation(), animator.GetIKRotation(chain.goal), turnWeight);
        end->SetLocalRotation(Inverse(newLower) * hand);
    }
}

void PoseDriver::Step(float deltaTime) {
    if (!_ready || !_animator) return;
    Animator& animator = *_animator;
    if (animator.RebindCount() != _rebinds) { // the animator went back to its initial state
        _rebinds = animator.RebindCount();
        _cycle = 0;
        // Keeps the layer's index and pose list and drops the rest, so current, previous and
        // triggered poses start afresh.
        for (Layer& layer : _layers)
            layer = Layer{layer.animatorIndex, layer.poses};
    }
    const LocomotionClip& loco = _clips->locomotion;
    const float speed = _locomotion.empty() ? 0 : std::max(0.0f, animator.GetFloat(_speedId));
    // Adding up the phase step by step avoids a jump when the speed changes. Wrapping at 1 keeps
    // the number small: 0.95 plus 0.1 becomes 0.05.
    _cycle = std::fmod(_cycle + deltaTime * speed * loco.cyclesPerUnit, 1.0f);
    // Speed 1 with a full stride at 4 swings at a quarter; above 4 the swing stays at full size
    // and just the cadence rises.
    const float amplitude = std::min(1.0f, speed / loco.fullStrideSpeed);
    // Identity means the rest pose, so a bone that nothing moves in this step returns to rest.
    std::fill(_offsets.begin(), _offsets.end(), Quaternion(1, 0, 0, 0));
    for (const Channel& ch : _locomotion)
        _offsets[ch.slot] = ChannelRotation(ch.rotation, ch.swing, ch.phase, _cycle, amplitude);
    for (Layer& layer : _layers) {
        ChooseState(layer, deltaTime);
        ApplyLayer(layer);
    }
    // The offset is multiplied on the right and so turns the bone in the frame of its rest
    // rotation. Bones that no longer exist are skipped.
    for (std::size_t s = 0; s < _slots.size(); ++s)
        if (Transform* bone = _slots[s].bone.Get()) bone->SetLocalRotation(_slots[s].rest * _offsets[s]);
    for (const Chain& chain : _chains)
        Solve(chain);
}

} // namespace engine
