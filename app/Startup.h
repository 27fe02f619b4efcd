#pragma once
// Start-up of the game process: registration of component types, the data folder, the store, the
// encryption key, then the scene; scripted pointer input and the outcome of a run. Frame thread only.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/Options.h"
#include "platform/app/FrameLoop.h"
#include "platform/core/Event.h"
#include "platform/scene/Scene.h"

struct GameRuntime {
    engine::Scene scene;
    engine::FrameLoop loop{scene};
};

// Returns the running game, or null with a message naming what failed (a bad asset). A data folder
// that cannot be written does not stop the game: it runs saving nothing (the store says so once).
// Never throws. `afterStoreOpened`, when set, runs once the store is open and before the scene loads
// (a recorder reads the state the game starts from there).
std::unique_ptr<GameRuntime> StartGame(const AppOptions& options, std::string& error,
                                       const std::function<void()>& afterStoreOpened = {});
// Delivers the quit notification and writes what is pending to disk.
void StopGame(GameRuntime& runtime);
// Empty when a window can be shown; otherwise why not. Without a display SDL would quietly fall back
// to an invisible offscreen window, so a player would see nothing while the game runs.
std::string WindowProblem();

// Feeds scripted gestures to engine::Input: call BeforeFrame(n) before running frame n (0-based).
class ScriptedPointer {
public:
    explicit ScriptedPointer(std::vector<PointerGesture> gestures) : _gestures(std::move(gestures)) {}
    void BeforeFrame(int frame) const;

private:
    std::vector<PointerGesture> _gestures;
};

// What became of the run: the last level that was in play (its number, 1-based) and how it stands.
struct RunOutcome {
    int level = 1;
    std::string state = "waiting"; // waiting (play not started), running, won, lost
    int frames = 0;                // frames run
    int kills = 0;                 // enemies killed in that level
};

// Follows the game session's level events from its creation on.
class OutcomeWatcher {
public:
    OutcomeWatcher(); // after StartGame: the session controller exists
    RunOutcome Outcome(int framesRun) const;
    // False when the scene has no session controller (a sample scene): there is no outcome to tell.
    bool HasGame() const { return _hasGame; }

private:
    RunOutcome _outcome;
    bool _hasGame = false;
    std::vector<engine::Connection> _connections;
};

// "level 2: won after 600 frames, 0 kills", or the same as one JSON object.
std::string FormatOutcome(const RunOutcome& outcome, bool json);

// Runs options.frames headless frames, feeding options.gestures as pointer presses. `beforeFrame` and
// `afterFrame`, when set, are called around every frame with its 0-based number.
int RunHeadless(GameRuntime& runtime, const AppOptions& options,
                const std::function<void(int frame)>& beforeFrame = {},
                const std::function<void(int frame)>& afterFrame = {});
