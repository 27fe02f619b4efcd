#pragma once
// GameConfigProvider: the scene service that gives the configuration asset (frame thread).
#include <memory>

#include "game/flow/GameConfig.h"
#include "library/services/Singleton.h"
#include "platform/scene/Fields.h"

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
