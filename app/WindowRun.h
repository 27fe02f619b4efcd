#pragma once
// The windowed run: an SDL2 window with an OpenGL 3.3 core context (libepoxy), the GL render
// backend, the UI drawn through Dear ImGui, the mouse or the first touch fed to engine::Input,
// lifecycle notifications (focus, pause, quit) fed to the frame loop, F5 for the level reload and a
// notice line over the game, frame pacing at
// Time::TargetFrameRate() (60 when unset), an optional screenshot, and a debug overlay (F1 or `).
// Runs on the calling thread, which becomes the frame thread; returns when the window closes, Escape
// is pressed or `frames` frames have run.
#include <functional>
#include <string>

namespace engine {
class Scene;
class FrameLoop;
} // namespace engine

struct WindowOptions {
    int width = 540; // pixels; a portrait phone shape by default
    int height = 960;
    int frames = 0;             // 0 = until quit
    std::string screenshotPath; // PNG of the window after `frames` frames (needs frames > 0)
    std::string title = "Shield Run";
    bool showOverlay = false; // debug overlay visible from the start
    // Called before each frame with its 0-based number (scripted input feeds the pointer here).
    std::function<void(int frame)> beforeFrame;
    // Called after each frame with its 0-based number (a recorder checks the world here).
    std::function<void(int frame)> afterFrame;
    int* framesRun = nullptr; // receives the number of frames run, when set
    // Seconds of game time per frame whatever the clock says (a bot's run, a recorded session, the
    // same moment in every screenshot); 0: the real time between frames. The loop still paces itself
    // at the target frame rate.
    float fixedFrameTime = 0;
    // F5: asked between frames (the level reload).
    std::function<void()> onReloadKey;
    // A line shown over the game at the top of the window: an error stays while it is the newest
    // notice, anything else fades after a few seconds. A new `generation` is a new notice.
    struct Notice {
        std::string text;
        bool error = false;
        int generation = 0;
    };
    std::function<Notice()> notice;
    // A press went down on the debug overlay (it is the overlay's, not the game's).
    std::function<void()> onOverlayPress;
};

// Exit codes of RunWindowed.
inline constexpr int WindowRunOk = 0;
inline constexpr int WindowRunNoWindow = 3; // no display, window or GL 3.3 context (message logged)
inline constexpr int WindowRunScreenshotFailed = 4;
inline constexpr int WindowRunNoFont = 5; // fonts-dejavu-core missing (message logged)

// Takes over drawing of `scene` for the run (a GL backend and the UI drawing hook) and leaves the
// scene with the null backend afterwards. Focus and pause changes reach the loop during the run; the
// quit notification is the caller's to deliver once the run has returned (StopGame does).
int RunWindowed(engine::Scene& scene, engine::FrameLoop& loop, const WindowOptions& options);
