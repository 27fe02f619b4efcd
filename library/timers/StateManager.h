#pragma once
// A minimal state pattern: StateManager holds one current IState and forwards its first frame, every
// frame and every contact start to it. States switch by calling SwitchState on the manager they are
// given; the state left is simply dropped (no exit call). Frame thread only.
#include <memory>

#include "platform/scene/Component.h"

namespace TazuLabs {

class StateManager;

class IState {
public:
    virtual ~IState() = default;
    virtual void EnterState(StateManager& manager) = 0;
    virtual void UpdateState(StateManager& manager) = 0;
    // The contact data is valid during the call only.
    virtual void OnContactBegin(StateManager& manager, const engine::Collision& collision) = 0;
};

class StateManager : public engine::Component {
public:
    // Sets the current state and enters it (again, when it already is current).
    void SwitchState(std::shared_ptr<IState> state);
    // Configuration: the state entered on the first frame (no call now).
    void SetCurrentState(std::shared_ptr<IState> state) { _currentState = std::move(state); }
    IState* CurrentState() const { return _currentState.get(); }

    void Start() override;
    void Update() override;
    void OnCollisionEnter(const engine::Collision& collision) override;

private:
    std::shared_ptr<IState> _currentState;
};

} // namespace TazuLabs
