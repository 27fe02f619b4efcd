/*
 * Forwards progress calls to one of two controllers, picked once in Awake. While none is set, as
 * before Awake, Reset and SetProgress do nothing and GetProgress gives 0.
 */
#include "game/presentation/MainPlayerProgressHandler.h"

#include "platform/scene/GameObject.h"

void MainPlayerProgressHandler::Awake() {
    LevelProgressController* def = _defaultProgressController.Get();
    // The parents' state counts too, so a default controller under a switched-off parent is passed
    // over. Later activity changes do not alter the choice.
    _currentProgressController = def && def->gameObject().ActiveInHierarchy()
                                     ? _defaultProgressController
                                     : _multiplayerProgressController;
}

void MainPlayerProgressHandler::Reset() {
    if (auto* current = Current()) current->Reset();
}

float MainPlayerProgressHandler::GetProgress() const {
    const auto* current = Current();
    return current ? current->GetProgress() : 0.0f;
}

void MainPlayerProgressHandler::SetProgress(float progress, bool isWithAnimation) {
    if (auto* current = Current()) current->SetProgress(progress, isWithAnimation);
}

void MainPlayerProgressHandler::VisitFields(engine::FieldVisitor& v) {
    v.Field("_defaultProgressController", _defaultProgressController);
    v.Field("_multiplayerProgressController", _multiplayerProgressController);
}
