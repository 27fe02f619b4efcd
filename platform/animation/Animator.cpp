/*
 * Keeps an animator's live parameter values and layer weights in lists that run parallel to the
 * designer definitions: _state[i] belongs to _parameters[i], _layerWeights[i] to _layers[i].
 * Parameter reads and writes go through Find, which has Prepare bring the lists level and then
 * matches hash and type; a failed lookup yields 0, false or no change. Enabled animators join the
 * scene's AnimatorSystem, whose AfterUpdate hook raises IKPassEvent so that subscribers can set
 * hand goals before PoseDriver reads them in LateUpdate.
 */
#include "platform/animation/Animator.h"

#include <algorithm>

#include "platform/animation/AnimatorSystem.h"
#include "platform/core/Log.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Scene.h"

namespace engine {

void AnimatorParameter::VisitFields(FieldVisitor& v) {
    v.Field("name", name);
    v.Field("type", type);
    v.Field("defaultFloat", defaultFloat);
    v.Field("defaultBool", defaultBool);
}

void AnimatorLayer::VisitFields(FieldVisitor& v) {
    v.Field("name", name);
    v.Field("weight", weight);
}

int Animator::StringToHash(std::string_view name) {
    std::uint32_t h = 2166136261u; // FNV-1a: stable across runs and builds
    // Going through unsigned char gives the same id whether the platform's plain char is signed or
    // not.
    for (unsigned char c : name) {
        h ^= c;
        h *= 16777619u;
    }
    // Hashes from 2^31 up come out negative, so a negative id is valid and cannot stand for
    // "none".
    return static_cast<int>(h);
}

void Animator::VisitFields(FieldVisitor& v) {
    v.Field("_parameters", _parameters);
    v.Field("_layers", _layers);
    v.Field("_speed", _speed);
}

AnimatorSystem::AnimatorSystem(Scene& scene) : _scene(scene) {
    _hook = scene.AddHook(FramePhase::AfterUpdate, [this] { RunIKPass(); });
}

AnimatorSystem::~AnimatorSystem() {
    // The hook captured this, so it has to go before the system does; the scene must still be
    // alive here.
    _scene.RemoveHook(_hook);
}

void AnimatorSystem::Add(Animator& animator) {
    _animators.emplace_back(&animator);
}

void AnimatorSystem::Remove(Animator& animator) {
    std::erase(_animators, Handle<Animator>(&animator));
}

void AnimatorSystem::RunIKPass() {
    // Remove would invalidate iterators into _animators itself. An animator that joins during the
    // pass waits for the next one.
    const std::vector<Handle<Animator>> current = _animators; // a pass may disable animators
    for (const auto& h : current)
        if (Animator* a = h.Get(); a && a->IsActiveAndEnabled()) a->IKPassEvent.Raise(0);
}

void Animator::Awake() {
    Rebind();
}

void Animator::OnEnable() {
    scene().Service<AnimatorSystem>().Add(*this);
}

void Animator::OnDisable() {
    if (auto* system = scene().FindService<AnimatorSystem>()) system->Remove(*this);
}

void Animator::Rebind() {
    _state.clear();
    for (const auto& p : _parameters) {
        const float value = p.type == AnimatorParameterType::Float  ? p.defaultFloat
                            : p.type == AnimatorParameterType::Bool ? (p.defaultBool ? 1.0f : 0.0f)
                                                                    : 0.0f;
        // Bools share the float slot as 1 or 0; a trigger starts cleared with a count of 0.
        _state.push_back(State{StringToHash(p.name), value, 0});
    }
    _layerWeights.clear();
    for (std::size_t i = 0; i < _layers.size(); ++i)
        _layerWeights.push_back(i == 0 ? 1.0f : Clamp01(_layers[i].weight));
    _ik = {};
    // PoseDriver compares this count with the one it saw last to notice a reset and restart its
    // poses.
    ++_rebinds;
}

// Designer fields may be filled after construction; the live state follows the definitions lazily.
void Animator::Prepare() const {
    if (_state.size() == _parameters.size() && _layerWeights.size() == _layers.size()) return;
    // Putting the count back keeps a lazy rebuild from looking like a reset to PoseDriver. Values
    // and IK goals set before the rebuild are dropped all the same.
    const int rebinds = _rebinds;
    const_cast<Animator*>(this)->Rebind();
    const_cast<Animator*>(this)->_rebinds = rebinds;
}

void Animator::AddParameter(std::string name, AnimatorParameterType type, float defaultFloat,
                            bool defaultBool) {
    // Levels the lists first, so that growing both by one below keeps them level. If only
    // _parameters grew, the next Prepare would rebuild everything and lose the values set so far.
    Prepare();
    _parameters.push_back(AnimatorParameter{std::move(name), type, defaultFloat, defaultBool});
    const auto& p = _parameters.back();
    _state.push_back(State{StringToHash(p.name),
                           type == AnimatorParameterType::Float  ? defaultFloat
                           : type == AnimatorParameterType::Bool ? (defaultBool ? 1.0f : 0.0f)
                                                                 : 0.0f,
                           0});
}

void Animator::AddLayer(std::string name, float weight) {
    Prepare();
    _layers.push_back(AnimatorLayer{std::move(name), weight});
    // The first layer added becomes the base layer and gets 1 whatever weight was passed.
    _layerWeights.push_back(_layers.size() == 1 ? 1.0f : Clamp01(weight));
}

void Animator::WarnOnce(const std::string& text) const {
    if (std::find(_warned.begin(), _warned.end(), text) != _warned.end()) return;
    _warned.push_back(text);
    Log::Warning(text);
}

int Animator::Find(int id, AnimatorParameterType type, std::string_view name) const {
    Prepare();
    for (std::size_t i = 0; i < _state.size(); ++i) {
        if (_state[i].hash != id) continue;
        // The first entry with this hash decides: on a type mismatch the search ends with a
        // warning instead of trying later entries.
        if (_parameters[i].type == type) return static_cast<int>(i);
        WarnOnce("Animator on '" + gameObject().Name() + "': parameter '" + _parameters[i].name +
                 "' is not a " + EnumNames<AnimatorParameterType>::entries[static_cast<int>(type)].name);
        return -1;
    }
    // Callers that use an id pass no name, so the label falls back to the number, as in #123.
    const std::string label = name.empty() ? "#" + std::to_string(id) : "'" + std::string(name) + "'";
    WarnOnce("Animator on '" + gameObject().Name() + "': parameter " + label + " does not exist");
    return -1;
}

void Animator::Write(int id, AnimatorParameterType type, float value, std::string_view name) {
    const int i = Find(id, type, name);
    if (i < 0) return;
    _state[i].value = value;
    // Setting a trigger that is already set counts again: two SetTrigger calls before a
    // ConsumeTrigger give a count of 2 but a single true.
    if (type == AnimatorParameterType::Trigger && value != 0) ++_state[i].triggerCount;
}

float Animator::Read(int id, AnimatorParameterType type, std::string_view name) const {
    const int i = Find(id, type, name);
    return i < 0 ? 0.0f : _state[i].value;
}

bool Animator::ConsumeTrigger(std::string_view name) {
    const int i = Find(StringToHash(name), AnimatorParameterType::Trigger, name);
    if (i < 0 || _state[i].value == 0) return false;
    _state[i].value = 0;
    return true;
}

int Animator::TriggerCount(std::string_view name) const {
    const int i = Find(StringToHash(name), AnimatorParameterType::Trigger, name);
    return i < 0 ? 0 : _state[i].triggerCount;
}

bool Animator::HasParameter(std::string_view name) const {
    return std::any_of(_parameters.begin(), _parameters.end(), [&](const auto& p) { return p.name == name; });
}

int Animator::GetLayerIndex(std::string_view name) const {
    for (std::size_t i = 0; i < _layers.size(); ++i)
        if (_layers[i].name == name) return static_cast<int>(i);
    return -1;
}

std::string_view Animator::GetLayerName(int index) const {
    // The view points into the layer's own string, so it must not be kept across a change to
    // _layers.
    return index >= 0 && index < LayerCount() ? std::string_view(_layers[index].name) : std::string_view{};
}

float Animator::GetLayerWeight(int index) const {
    Prepare();
    if (index < 0 || index >= LayerCount()) {
        WarnOnce("Animator on '" + gameObject().Name() + "': no layer " + std::to_string(index));
        return 0;
    }
    return _layerWeights[index];
}

void Animator::SetLayerWeight(int index, float weight) {
    Prepare();
    if (index < 0 || index >= LayerCount()) {
        WarnOnce("Animator on '" + gameObject().Name() + "': no layer " + std::to_string(index));
        return;
    }
    // A write to layer 0 is dropped without a warning; for other layers 1.7 is stored as 1.
    if (index > 0) _layerWeights[index] = Clamp01(weight);
}

} // namespace engine
