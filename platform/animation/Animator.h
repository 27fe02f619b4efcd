#pragma once
// Animator: the animation-controller state that game code drives on a character: named float, bool and
// trigger parameters, named layers with weights, a playback speed and hand IK goals. Clips and state
// machines are content a rig/renderer applies later by reading this state. Frame thread only.
//
// Designer fields: "_parameters" (name, type, defaultFloat, defaultBool), "_layers" (name, weight),
// "_speed". Layer 0 is the base layer: its weight is always 1. Parameters are reached by name or by
// StringToHash(name). Asking for a parameter or layer the animator does not have logs a warning (once
// per name) and changes nothing; getters then return 0 / false.
#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/Event.h"
#include "platform/core/Math.h"
#include "platform/scene/Component.h"
#include "platform/scene/Fields.h"

namespace engine {

enum class AnimatorParameterType { Float, Bool, Trigger };

template <> struct EnumNames<AnimatorParameterType> {
    static constexpr std::array entries{EnumEntry{0, "Float"}, EnumEntry{1, "Bool"}, EnumEntry{2, "Trigger"}};
};

struct AnimatorParameter {
    std::string name;
    AnimatorParameterType type = AnimatorParameterType::Float;
    float defaultFloat = 0;
    bool defaultBool = false;
    void VisitFields(FieldVisitor& v);
};

struct AnimatorLayer {
    std::string name;
    float weight = 0; // initial weight, 0..1
    void VisitFields(FieldVisitor& v);
};

enum class AvatarIKGoal { LeftHand = 0, RightHand = 1 };

template <> struct EnumNames<AvatarIKGoal> {
    static constexpr std::array entries{EnumEntry{0, "LeftHand"}, EnumEntry{1, "RightHand"}};
};

class Animator : public Component {
public:
    // Stable id of a parameter name (the same in every process).
    static int StringToHash(std::string_view name);

    // ---- parameters ----
    void SetFloat(std::string_view name, float value) { SetFloat(StringToHash(name), value, name); }
    void SetFloat(int id, float value) { SetFloat(id, value, {}); }
    float GetFloat(std::string_view name) const {
        return Read(StringToHash(name), AnimatorParameterType::Float, name);
    }
    float GetFloat(int id) const { return Read(id, AnimatorParameterType::Float, {}); }
    void SetBool(std::string_view name, bool value) {
        Write(StringToHash(name), AnimatorParameterType::Bool, value, name);
    }
    void SetBool(int id, bool value) { Write(id, AnimatorParameterType::Bool, value, {}); }
    bool GetBool(std::string_view name) const {
        return Read(StringToHash(name), AnimatorParameterType::Bool, name) != 0;
    }
    bool GetBool(int id) const { return Read(id, AnimatorParameterType::Bool, {}) != 0; }
    // A trigger stays set until the state it leads to consumes it (ConsumeTrigger) or it is reset.
    void SetTrigger(std::string_view name) {
        Write(StringToHash(name), AnimatorParameterType::Trigger, 1, name);
    }
    void SetTrigger(int id) { Write(id, AnimatorParameterType::Trigger, 1, {}); }
    void ResetTrigger(std::string_view name) {
        Write(StringToHash(name), AnimatorParameterType::Trigger, 0, name);
    }
    void ResetTrigger(int id) { Write(id, AnimatorParameterType::Trigger, 0, {}); }
    bool IsTriggerSet(std::string_view name) const {
        return Read(StringToHash(name), AnimatorParameterType::Trigger, name) != 0;
    }
    bool IsTriggerSet(int id) const { return Read(id, AnimatorParameterType::Trigger, {}) != 0; }
    // True once per SetTrigger: clears the trigger (for the rig, or tests observing a transition).
    bool ConsumeTrigger(std::string_view name);
    // How many times SetTrigger was called for it since the last Rebind (tests).
    int TriggerCount(std::string_view name) const;
    bool HasParameter(std::string_view name) const;
    const std::vector<AnimatorParameter>& Parameters() const { return _parameters; }

    // ---- layers ----
    int LayerCount() const { return static_cast<int>(_layers.size()); }
    int GetLayerIndex(std::string_view name) const; // -1 when unknown
    std::string_view GetLayerName(int index) const; // empty when out of range
    float GetLayerWeight(int index) const;          // 0 when out of range
    void SetLayerWeight(int index, float weight);   // clamped to 0..1; ignored for the base layer

    // ---- playback ----
    float Speed() const { return _speed; }
    void SetSpeed(float speed) { _speed = speed; }

    // ---- hand IK goals (world space; weights 0..1) ----
    void SetIKPosition(AvatarIKGoal goal, const Vector3& position) { Goal(goal).position = position; }
    Vector3 GetIKPosition(AvatarIKGoal goal) const { return Goal(goal).position; }
    void SetIKPositionWeight(AvatarIKGoal goal, float weight) { Goal(goal).positionWeight = Clamp01(weight); }
    float GetIKPositionWeight(AvatarIKGoal goal) const { return Goal(goal).positionWeight; }
    void SetIKRotation(AvatarIKGoal goal, const Quaternion& rotation) { Goal(goal).rotation = rotation; }
    Quaternion GetIKRotation(AvatarIKGoal goal) const { return Goal(goal).rotation; }
    void SetIKRotationWeight(AvatarIKGoal goal, float weight) { Goal(goal).rotationWeight = Clamp01(weight); }
    float GetIKRotationWeight(AvatarIKGoal goal) const { return Goal(goal).rotationWeight; }

    // The inverse-kinematics pass: raised once per frame after every component's Update (before
    // coroutines and LateUpdate) while the animator is active and enabled, with the layer index (0).
    // Goals set by subscribers are the ones the rig applies this frame.
    Event<int> IKPassEvent;

    // Back to the initial state: parameters to their defaults, triggers cleared, layers to their
    // initial weights, IK goals released. Speed is kept.
    void Rebind();
    int RebindCount() const { return _rebinds; }

    // ---- building in code (tests, procedural characters) ----
    void AddParameter(std::string name, AnimatorParameterType type, float defaultFloat = 0,
                      bool defaultBool = false);
    void AddLayer(std::string name, float weight = 0);

    void VisitFields(FieldVisitor& v) override;
    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;

private:
    struct IKGoal {
        Vector3 position{0};
        Quaternion rotation{1, 0, 0, 0};
        float positionWeight = 0, rotationWeight = 0;
    };
    struct State {
        int hash;
        float value;
        int triggerCount;
    };

    void SetFloat(int id, float value, std::string_view name) {
        Write(id, AnimatorParameterType::Float, value, name);
    }
    void Write(int id, AnimatorParameterType type, float value, std::string_view name);
    float Read(int id, AnimatorParameterType type, std::string_view name) const;
    int Find(int id, AnimatorParameterType type, std::string_view name) const;
    void Prepare() const;
    void WarnOnce(const std::string& text) const;
    IKGoal& Goal(AvatarIKGoal g) { return _ik[static_cast<int>(g) & 1]; }
    const IKGoal& Goal(AvatarIKGoal g) const { return _ik[static_cast<int>(g) & 1]; }

    std::vector<AnimatorParameter> _parameters;
    std::vector<AnimatorLayer> _layers;
    float _speed = 1;

    mutable std::vector<State> _state;        // per parameter, built from _parameters
    mutable std::vector<float> _layerWeights; // per layer
    mutable std::vector<std::string> _warned;
    std::array<IKGoal, 2> _ik{};
    int _rebinds = 0;
};

} // namespace engine
