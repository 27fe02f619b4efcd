/*
 * Delays building the walking controller until somebody asks for it, then hands it the frame
 * updates. Update and OnDestroy do nothing while none exists.
 */
#include "game/enemies/NavigationControllerBehaviour.h"

#include <string>

#include "game/enemies/NavigationController.h"
#include "platform/core/Log.h"
#include "platform/navigation/NavMeshAgent.h"
#include "platform/scene/GameObject.h"

NavigationControllerBehaviour::NavigationControllerBehaviour() = default;
// Defined here, where NavigationController is a complete type, as unique_ptr needs in order to
// delete it.
NavigationControllerBehaviour::~NavigationControllerBehaviour() = default;

NavigationController& NavigationControllerBehaviour::GetNavigationController() {
    if (!_navigationController) Init();
    return *_navigationController;
}

// Called directly a second time, it replaces the controller, and references handed out before
// dangle.
void NavigationControllerBehaviour::Init() {
    engine::NavMeshAgent* agent = GetComponent<engine::NavMeshAgent>();
    if (!agent)
        engine::Log::Error("NavigationControllerBehaviour on '" + name() +
                           "' needs a NavMeshAgent on its object; the enemy cannot walk the navigation mesh");
    _navigationController = std::make_unique<NavigationController>(agent);
    // Sibling 3 gets 65; from sibling 10 (100) on, the clamp gives 99 alike.
    if (agent) agent->SetAvoidancePriority(50 + 5 * transform().SiblingIndex()); // the agent clamps to 0..99
}

void NavigationControllerBehaviour::Update() {
    if (_navigationController) _navigationController->CheckArrival();
}

void NavigationControllerBehaviour::OnDestroy() {
    if (_navigationController) _navigationController->DestinationReachedEvent.Clear();
}
