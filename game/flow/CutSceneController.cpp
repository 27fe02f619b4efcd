/*
 * Brackets the camera flight with a change of scene state and records that it was shown. Start
 * decides whether to play, Play switches to flight mode and starts the animation, and the
 * animation's finished event leads to OnAnimationFinished, which undoes the mode and saves.
 * SwitchFlightMode is the one place that changes the flag, the follower and the hidden objects, so
 * they stay in step.
 */
#include "game/flow/CutSceneController.h"

#include "game/flow/CutSceneAnimationController.h"
#include "game/presentation/SimpleCameraFollower.h"
#include "platform/core/Log.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Scene.h"
#include "platform/scene/Transform.h"

void SkipCutScenesThisRun(const engine::Scene& scene) {
    for (CutSceneController* controller : scene.FindObjectsOfType<CutSceneController>(true))
        controller->SkipThisRun();
}

void CutSceneController::Start() {
    // The skip flag is read only here, so a direct call to Play still flies.
    if (!_isShown && !_skipThisRun) Play();
}

void CutSceneController::Play() {
    CutSceneAnimationController* animation = _cutSceneAnimationController.Get();
    if (!animation) {
        engine::Log::Error("CutSceneController on '" + gameObject().Name() +
                           "' has no _cutSceneAnimationController: the flight cannot play");
        return;
    }
    // The follower goes off before the flight places the camera, or both would move it.
    SwitchFlightMode(true);
    // Unsubscribing first leaves a single subscription when Play is called again during a flight.
    animation->AnimationFinishedEvent.Unsubscribe(this, &CutSceneController::OnAnimationFinished);
    animation->AnimationFinishedEvent.Subscribe(this, &CutSceneController::OnAnimationFinished);
    animation->Play();
}

bool CutSceneController::IsPlaying() const {
    // The flag alone would stay true if the animation component were destroyed in mid-flight,
    // since no finished event would come.
    return _isPlaying && _cutSceneAnimationController.Get() != nullptr;
}

void CutSceneController::OnAnimationFinished() {
    if (CutSceneAnimationController* animation = _cutSceneAnimationController.Get())
        animation->AnimationFinishedEvent.Unsubscribe(this, &CutSceneController::OnAnimationFinished);
    SwitchFlightMode(false);
    // Set before Save, which writes the value the field holds at that moment.
    _isShown = true;
    Save(true);
}

void CutSceneController::SwitchFlightMode(bool flying) {
    _isPlaying = flying;
    if (SimpleCameraFollower* follower = _cameraFollower.Get()) follower->SetEnabled(!flying);
    // The flight's end activates each listed object, whatever its state was before the flight.
    for (const engine::Handle<engine::Transform>& t : _transformsToDisable)
        if (engine::Transform* hidden = t.Get()) hidden->gameObject().SetActive(!flying);
}

void CutSceneController::OnDestroy() {
    if (CutSceneAnimationController* animation = _cutSceneAnimationController.Get())
        animation->AnimationFinishedEvent.Unsubscribe(this, &CutSceneController::OnAnimationFinished);
}

void CutSceneController::VisitFields(engine::FieldVisitor& v) {
    v.Field("_cutSceneAnimationController", _cutSceneAnimationController);
    v.Field("_cameraFollower", _cameraFollower);
    v.Field("_transformsToDisable", _transformsToDisable);
    v.Field("_serializationSettings", _serializationSettings);
}

void CutSceneController::VisitPlayerPrefsValues(TazuLabs::Serialization::PlayerPrefsValueVisitor& v) {
    TAZULABS_PLAYER_PREFS_VALUE(v, _isShown);
}
