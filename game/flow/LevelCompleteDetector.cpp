/*
 * Compares the player's z with the finish mark's z on each update of play and reports the ratio,
 * the win or the player's death as events. Awake must have found the player and Init must have
 * measured the distance before the ratio means anything.
 */
#include "game/flow/LevelCompleteDetector.h"

#include <algorithm>
#include <string>

#include "game/flow/GameManager.h"
#include "game/flow/MainPlayerProvider.h"
#include "game/flow/WinAnimPlayer.h"
#include "game/player/Player.h"
#include "platform/core/Log.h"
#include "platform/scene/GameObject.h"

void LevelCompleteDetector::Awake() {
    Singleton<LevelCompleteDetector>::Awake();
    if (MainPlayerProvider* provider = MainPlayerProvider::Instance())
        _player = engine::Handle(provider->GetPlayer());
    if (Player* player = _player.Get()) {
        player->DeathEvent.Subscribe(this, &LevelCompleteDetector::OnPlayerDeath);
        // Taken once at creation, so progress in later levels is also measured from this spot, not
        // from where the player stands at that time.
        _initialPosition = player->transform().Position();
    } else {
        engine::Log::Error("LevelCompleteDetector on '" + name() + "' found no player");
    }
}

float LevelCompleteDetector::FinishZ() const {
    const engine::Transform* mark = _finishLinePlaceholder.Get();
    return mark ? mark->Position().z : 0.0f;
}

void LevelCompleteDetector::Init(float finishLineZ) {
    if (engine::Transform* container = _finishLineContainer.Get()) {
        engine::Vector3 p = container->Position();
        p.z = finishLineZ;
        container->SetPosition(p);
    }
    // Read after the container has moved, so a mark parented under it is measured at its new
    // place.
    _initialDistanceZ = FinishZ() - _initialPosition.z;
    if (_initialDistanceZ <= 0)
        engine::Log::Error("The finish line (z " + std::to_string(FinishZ()) +
                           ") does not lie ahead of the start (z " + std::to_string(_initialPosition.z) +
                           ")");
}

void LevelCompleteDetector::Update() {
    Player* player = _player.Get();
    if (!player || !IsGameStarted(_gameManager)) return;
    // Beyond the line the distance is held at 0. With the start at z 0, the finish at 50 and the
    // player at 20, 30 remain and the ratio is 1 - 30 / 50 = 0.4.
    const float remaining = std::max(FinishZ() - player->transform().Position().z, 0.0f);
    // A finish that does not lie ahead has no progress of its own: it counts as reached.
    const float p =
        _initialDistanceZ > 0 ? std::clamp(1.0f - remaining / _initialDistanceZ, 0.0f, 1.0f) : 1.0f;
    LevelProgressUpdateEvent.Raise(p);
    // Nothing here remembers the win: effects and event repeat on each update until the play flag
    // drops.
    if (p >= 1.0f) {
        if (WinAnimPlayer* win = _winAnimPlayer.Get()) win->Play();
        LevelCompletedEvent.Raise();
    }
}

void LevelCompleteDetector::OnPlayerDeath() {
    // A death outside play, such as after the level is already won, is not reported as a failure.
    if (IsGameStarted(_gameManager)) LevelFailedEvent.Raise();
}

void LevelCompleteDetector::VisitFields(engine::FieldVisitor& v) {
    v.Field("_gameManager", _gameManager);
    v.Field("_finishLineContainer", _finishLineContainer);
    v.Field("_finishLinePlaceholder", _finishLinePlaceholder);
    v.Field("_winAnimPlayer", _winAnimPlayer);
}
