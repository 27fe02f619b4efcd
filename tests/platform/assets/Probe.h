#pragma once
// A test component with one designer field of every kind the loader fills, and a shared log of the
// Awake calls with what each component saw at that moment.
#include <string>
#include <vector>

#include "platform/assets/AssetDatabase.h"
#include "platform/scene/ComponentRegistry.h"
#include "platform/scene/GameObject.h"

namespace probe {

enum class Mood { Calm, Angry, Sleepy };

struct Waypoint {
    engine::Vector3 point{0};
    float wait = 0;
    void VisitFields(engine::FieldVisitor& v) {
        v.Field("point", point);
        v.Field("wait", wait);
    }
};

// A data asset.
struct Tuning {
    float speed = 1;
    std::vector<int> levels;
    engine::Color tint;
    void VisitFields(engine::FieldVisitor& v) {
        v.Field("speed", speed);
        v.Field("levels", levels);
        v.Field("tint", tint);
    }
};

} // namespace probe

template <> struct engine::EnumNames<probe::Mood> {
    static constexpr std::array entries{EnumEntry{0, "Calm"}, EnumEntry{1, "Angry"}, EnumEntry{2, "Sleepy"}};
};

namespace probe {

inline std::vector<std::string>& AwakeLog() {
    static std::vector<std::string> log;
    return log;
}

class Probe : public engine::Component {
public:
    bool _flag = false;
    int _count = 7;
    float _speed = 1.5f;
    double _precise = 0.25;
    std::string _label = "default";
    engine::Vector2 _v2{0};
    engine::Vector3 _v3{0};
    engine::Vector4 _v4{0};
    engine::Quaternion _rotation{1, 0, 0, 0};
    engine::Color _color;
    engine::AnimationCurve _curve;
    Mood _mood = Mood::Calm;
    std::vector<float> _weights{9.0f};
    std::vector<bool> _switches;
    std::vector<Waypoint> _path;
    Waypoint _home;
    engine::Handle<engine::GameObject> _targetObject;
    engine::Handle<engine::Transform> _targetTransform;
    engine::Handle<Probe> _peer;
    std::vector<engine::Handle<Probe>> _peers;
    engine::AssetRef<Tuning> _tuning;
    engine::AssetRef<engine::Prefab> _spawn;
    float _ratio = 0.5f;            // ranged fields
    std::vector<int> _delays;       // each at least 0
    engine::Vector3 _size{1, 1, 1}; // each component > 0

    void VisitFields(engine::FieldVisitor& v) override {
        v.Field("_flag", _flag);
        v.Field("_count", _count);
        v.Field("_speed", _speed);
        v.Field("_precise", _precise);
        v.Field("_label", _label);
        v.Field("_v2", _v2);
        v.Field("_v3", _v3);
        v.Field("_v4", _v4);
        v.Field("_rotation", _rotation);
        v.Field("_color", _color);
        v.Field("_curve", _curve);
        v.Field("_mood", _mood);
        v.Field("_weights", _weights);
        v.Field("_switches", _switches);
        v.Field("_path", _path);
        v.Field("_home", _home);
        v.Field("_targetObject", _targetObject);
        v.Field("_targetTransform", _targetTransform);
        v.Field("_peer", _peer);
        v.Field("_peers", _peers);
        v.Field("_tuning", _tuning);
        v.Field("_spawn", _spawn);
        v.Field("_ratio", _ratio, engine::Between(0, 1));
        v.Field("_delays", _delays, engine::NonNegative);
        v.Field("_size", _size, engine::Positive);
    }

    // Logs "<object>:<label>" plus the peer's label and the size of the whole tree at Awake time.
    void Awake() override {
        std::size_t treeSize = 0;
        transform().Root().gameObject().WalkDepthFirst(true, [&](const engine::GameObject&) {
            ++treeSize;
            return true;
        });
        AwakeLog().push_back(gameObject().Name() + ":" + _label + " peer=" + (_peer ? _peer->_label : "-") +
                             " tree=" + std::to_string(treeSize));
    }
};

// A second type, to check that references and overrides pick components by type.
class Marker : public engine::Component {
public:
    int _id = 0;
    void VisitFields(engine::FieldVisitor& v) override { v.Field("_id", _id); }
};

inline void RegisterProbeTypes() {
    engine::ComponentRegistry::Register<Probe>("Probe");
    engine::ComponentRegistry::Register<Marker>("Marker");
}

} // namespace probe
