#pragma once
// A component that writes every callback it receives into a shared journal, so tests can assert
// the order of lifecycle calls across components.
#include <string>
#include <vector>

#include "platform/scene/GameObject.h"

namespace testing_support {

struct Journal {
    std::vector<std::string> lines;
    void Add(const std::string& s) { lines.push_back(s); }
    std::vector<std::string> Take() { return std::exchange(lines, {}); }
};

class Recorder : public engine::Component {
public:
    Recorder(Journal& journal, std::string label, int order = 0)
        : _journal(&journal), _label(std::move(label)), _order(order) {}
    int ExecutionOrder() const override { return _order; }
    void Awake() override { Log("Awake"); }
    void OnEnable() override { Log("OnEnable"); }
    void Start() override { Log("Start"); }
    void FixedUpdate() override { Log("FixedUpdate"); }
    void Update() override { Log("Update"); }
    void LateUpdate() override { Log("LateUpdate"); }
    void OnDisable() override { Log("OnDisable"); }
    void OnDestroy() override { Log("OnDestroy"); }
    void OnApplicationPause(bool p) override { Log(p ? "Pause" : "Resume"); }
    void OnApplicationQuit() override { Log("Quit"); }
    void Log(const std::string& what) { _journal->Add(_label + "." + what); }

private:
    Journal* _journal;
    std::string _label;
    int _order;
};

} // namespace testing_support
