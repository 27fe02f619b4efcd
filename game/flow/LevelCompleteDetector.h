#pragma once
// LevelCompleteDetector: measures the player's progress towards the finish line every frame of play,
// plays the win effects when it is reached and reports the three outcomes (progress, completed,
// failed) to the level manager. Registers itself as the scene's instance at creation. Frame thread.
#include "library/services/Singleton.h"
#include "platform/core/Event.h"
#include "platform/core/Math.h"
#include "platform/scene/Transform.h"

class GameManager;
class Player;
class WinAnimPlayer;

class LevelCompleteDetector : public Singleton<LevelCompleteDetector> {
public:
    engine::Event<float> LevelProgressUpdateEvent; // ratio 0..1, every frame of play
    engine::Event<> LevelCompletedEvent;           // the finish line was reached
    engine::Event<> LevelFailedEvent;              // the player died during play

    // Moves the finish-line container to `finishLineZ` (world z; x and y kept) and measures the
    // distance from the level start to it. Called after each level instance is created.
    void Init(float finishLineZ);

    float InitialDistanceZ() const { return _initialDistanceZ; }
    engine::Vector3 InitialPosition() const { return _initialPosition; }
    // World z of the finish mark (0 without one).
    float FinishZ() const;

    void Awake() override;
    void Update() override;
    void VisitFields(engine::FieldVisitor& v) override;

protected:
private:
    void OnPlayerDeath();

    engine::Handle<GameManager> _gameManager;
    engine::Handle<engine::Transform> _finishLineContainer;
    engine::Handle<engine::Transform> _finishLinePlaceholder;
    engine::Handle<WinAnimPlayer> _winAnimPlayer;
    engine::Handle<Player> _player;
    engine::Vector3 _initialPosition{0};
    float _initialDistanceZ = 0;
};
