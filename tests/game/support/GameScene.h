#pragma once
// Test support: a scene with the services a game scene has (AddGameSceneServices), added before
// anything is loaded into it, as the game's start-up does. Frame thread only.
#include "game/flow/GameSceneServices.h"
#include "platform/scene/Scene.h"

class GameScene : public engine::Scene {
public:
    GameScene() { AddGameSceneServices(*this); }
};
