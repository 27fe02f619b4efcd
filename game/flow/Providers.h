#pragma once
// Scene services giving the player and the configuration asset (frame thread).
#include "game/flow/GameConfig.h"
#include "library/services/Singleton.h"
#include "platform/scene/Fields.h"

class Player;

// Gives the scene's one Player (designer-set).
class MainPlayerProvider : public Singleton<MainPlayerProvider> {
public:
    Player* GetPlayer() const; // null when unset or destroyed
    void SetPlayer(Player* player);
    void VisitFields(engine::FieldVisitor& v) override;

private:
    engine::Handle<Player> _player;
};

// Gives the configuration asset (designer-set, shared read-mostly by the whole scene).
class GameConfigProvider : public Singleton<GameConfigProvider> {
public:
    // The configuration of the scene's provider; null when there is no provider or no asset.
    static GameConfig* Config();
    void SetConfig(std::shared_ptr<GameConfig> config) { _gameConfig.asset = std::move(config); }
    void VisitFields(engine::FieldVisitor& v) override { v.Field("_gameConfig", _gameConfig); }

private:
    engine::AssetRef<GameConfig> _gameConfig;
};
