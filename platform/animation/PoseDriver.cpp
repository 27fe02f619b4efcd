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

void PoseSet::VisitFields(FieldVisitor& v) {
    v.Field("locomotion", locomotion);
    v.Field("poses", poses);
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
    for (std::size_t i = 0; i < _slots.size(); ++i)
        if (_slots[i].bone.Get() == t) return static_cast<int>(i);
    _slots.push_back(Slot{Handle<Transform>(t), t->LocalRotation()});
    return static_cast<int>(_slots.size()) - 1;
}

std::vector<PoseDriver::Channel> PoseDriver::Resolve(const std::vector<BoneChannel>& bones,
                                                     const char* where) {
    std::vector<Channel> out;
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
        return;
    }
    const PoseSet& set = *_clips;
    _locomotion = Resolve(set.locomotion.bones, "the locomotion clip");
    _speedId = Animator::StringToHash(set.locomotion.speedParameter);
    if (!_locomotion.empty() && !animator->HasParameter(set.locomotion.speedParameter)) {
        Log::Error("PoseDriver on '" + gameObject().Name() + "': the locomotion clip follows parameter '" +
                   set.locomotion.speedParameter + "', which the animator does not have");
        _locomotion.clear();
    }
    for (const PoseClip& clip : set.poses) {
        const int layerIndex = clip.layer.empty() ? 0 : animator->GetLayerIndex(clip.layer);
        if (layerIndex < 0) {
            Log::Error("PoseDriver on '" + gameObject().Name() + "': pose '" + clip.name + "' is on layer '" +
                       clip.layer + "', which the animator does not have");
            continue;
        }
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
        auto layer = std::find_if(_layers.begin(), _layers.end(),
                                  [&](const Layer& l) { return l.animatorIndex == layerIndex; });
        if (layer == _layers.end()) layer = _layers.insert(_layers.end(), Layer{layerIndex, {}});
        layer->poses.push_back(static_cast<int>(_poses.size()));
        _poses.push_back(std::move(pose));
    }
    std::sort(_layers.begin(), _layers.end(),
              [](const Layer& a, const Layer& b) { return a.animatorIndex < b.animatorIndex; });
    for (Pose& pose : _poses) {
        pose.channelOfSlot.assign(_slots.size(), -1);
        for (std::size_t c = 0; c < pose.channels.size(); ++c)
            pose.channelOfSlot[pose.channels[c].slot] = static_cast<int>(c);
    }
    _offsets.assign(_slots.size(), Quaternion(1, 0, 0, 0));
    _rebinds = animator->RebindCount();
    _ready = true;
}

std::string_view PoseDriver::CurrentPose(int layerIndex) const {
    for (const Layer& l : _layers)
        if (l.animatorIndex == layerIndex && l.current >= 0) return _poses[l.current].clip->name;
    return {};
}

void PoseDriver::LateUpdate() {
    Step(Time::DeltaTime());
}

namespace {
constexpr float TwoPi = 6.28318530718f;

Quaternion ChannelRotation(const Vector3& rotation, const Vector3& swing, float phase, float cycle,
                           float amplitude) {
    const float s = std::sin(TwoPi * (cycle + phase)) * amplitude;
    return Euler(rotation + swing * s);
}
} // namespace

void PoseDriver::ChooseState(Layer& layer, float deltaTime) {
    Animator& animator = *_animator;
    int chosen = -1, fallback = -1;
    for (int p : layer.poses) {
        const Pose& pose = _poses[p];
        if (pose.clip->parameter.empty()) {
            if (fallback < 0) fallback = p;
        } else if (pose.parameterType == AnimatorParameterType::Trigger) {
            if (animator.IsTriggerSet(pose.parameterId)) {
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
        if (duration > 0 && layer.current == layer.triggered && layer.timeInPose + deltaTime >= duration)
            layer.triggered = -1;
    }
    if (chosen < 0) chosen = layer.triggered >= 0 ? layer.triggered : fallback;
    if (chosen != layer.current) {
        layer.previous = layer.current;
        layer.previousTime = layer.timeInPose;
        layer.current = chosen;
        layer.timeInPose = 0;
        const float fadeTime = chosen >= 0 ? _poses[chosen].clip->fadeTime : 0.15f;
        layer.fade = fadeTime > 0 ? 0 : 1;
    } else {
        layer.timeInPose += deltaTime;
    }
    layer.previousTime += deltaTime;
    const float fadeTime = layer.current >= 0 ? _poses[layer.current].clip->fadeTime : 0.15f;
    if (layer.fade < 1) layer.fade = fadeTime > 0 ? std::min(1.0f, layer.fade + deltaTime / fadeTime) : 1;
}

Quaternion PoseDriver::Evaluate(const Pose& pose, int slot, float time) const {
    const int c = pose.channelOfSlot[slot];
    if (c < 0) return _offsets[slot];
    const Channel& ch = pose.channels[c];
    return ChannelRotation(ch.rotation, ch.swing, ch.phase, time * pose.clip->rate, 1);
}

void PoseDriver::ApplyLayer(const Layer& layer) {
    const float weight = layer.animatorIndex == 0 ? 1 : _animator->GetLayerWeight(layer.animatorIndex);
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
        _offsets[s] = weight < 1 ? Slerp(_offsets[s], target, weight) : target;
    }
}

void PoseDriver::Step(float deltaTime) {
    if (!_ready || !_animator) return;
    Animator& animator = *_animator;
    if (animator.RebindCount() != _rebinds) { // the animator went back to its initial state
        _rebinds = animator.RebindCount();
        _cycle = 0;
        for (Layer& layer : _layers)
            layer = Layer{layer.animatorIndex, layer.poses};
    }
    const LocomotionClip& loco = _clips->locomotion;
    const float speed = _locomotion.empty() ? 0 : std::max(0.0f, animator.GetFloat(_speedId));
    _cycle = std::fmod(_cycle + deltaTime * speed * loco.cyclesPerUnit, 1.0f);
    const float amplitude = std::min(1.0f, speed / loco.fullStrideSpeed);
    std::fill(_offsets.begin(), _offsets.end(), Quaternion(1, 0, 0, 0));
    for (const Channel& ch : _locomotion)
        _offsets[ch.slot] = ChannelRotation(ch.rotation, ch.swing, ch.phase, _cycle, amplitude);
    for (Layer& layer : _layers) {
        ChooseState(layer, deltaTime);
        ApplyLayer(layer);
    }
    for (std::size_t s = 0; s < _slots.size(); ++s)
        if (Transform* bone = _slots[s].bone.Get()) bone->SetLocalRotation(_slots[s].rest * _offsets[s]);
}

} // namespace engine
