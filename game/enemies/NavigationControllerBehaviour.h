#pragma once
// NavigationControllerBehaviour: owns the NavigationController of its enemy (created on first use)
// and runs its arrival test every frame (Update). Creating it takes the navigation-mesh agent of its
// own object and gives it the avoidance priority 50 + 5 × the object's index among its siblings
// (kept within the agent's 0..99), so enemies of one level give way to each other in a fixed order.
// Frame thread only.
#include <memory>

#include "platform/scene/Component.h"

class NavigationController;

class NavigationControllerBehaviour : public engine::Component {
public:
    NavigationControllerBehaviour();
    ~NavigationControllerBehaviour() override;

    // The controller, created now (Init) when it does not exist yet. Valid while this component lives.
    NavigationController& GetNavigationController();
    void Init();
    // The controller if it has been created (never creates one: for clean-up).
    NavigationController* ExistingNavigationController() const { return _navigationController.get(); }

    void Update() override;
    void OnDestroy() override;

private:
    std::unique_ptr<NavigationController> _navigationController;
};
