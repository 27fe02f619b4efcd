#pragma once
// Start-up of the game process: registration of component types, the data folder, the store, the
// encryption key, then the scene. Frame thread only.
#include <memory>
#include <string>

#include "app/Options.h"
#include "platform/app/FrameLoop.h"
#include "platform/scene/Scene.h"

struct GameRuntime {
    engine::Scene scene;
    engine::FrameLoop loop{scene};
};

// Returns the running game, or null with a message naming what failed (bad asset, unusable data
// folder). Never throws.
std::unique_ptr<GameRuntime> StartGame(const AppOptions& options, std::string& error);
// Delivers the quit notification and writes what is pending to disk.
void StopGame(GameRuntime& runtime);
// Empty when a window can be shown; otherwise why not. Without a display SDL would quietly fall back
// to an invisible offscreen window, so a player would see nothing while the game runs.
std::string WindowProblem();
// Runs options.frames headless frames, feeding options.taps as pointer presses.
int RunHeadless(GameRuntime& runtime, const AppOptions& options);
