#pragma once
// What the analytics layer hears from the game, as interfaces the game's components implement (the
// library cannot name game classes). Frame thread only.
#include "platform/core/Event.h"

namespace TazuLabs::Analytics {

// The game session controller's level events; each carries the 0-based level index.
class IGameLevelEvents {
public:
    virtual ~IGameLevelEvents() = default;
    virtual engine::Event<int>& GetLevelStartEvent() = 0;
    virtual engine::Event<int>& GetLevelFailEvent() = 0;
    virtual engine::Event<int>& GetLevelRestartEvent() = 0;
    virtual engine::Event<int>& GetLevelCompletedEvent() = 0;
};

// The level catalogue's outcomes: a win (index of the next level) and a loss.
class ILevelOutcomeEvents {
public:
    virtual ~ILevelOutcomeEvents() = default;
    virtual engine::Event<int>& GetLevelUpEvent() = 0;
    virtual engine::Event<>& GetLevelFailedEvent() = 0;
};

} // namespace TazuLabs::Analytics
