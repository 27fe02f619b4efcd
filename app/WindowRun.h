#pragma once
// The windowed run: an SDL2 window with an OpenGL 3.3 core context (libepoxy), the GL render
// backend, the UI drawn through Dear ImGui, the mouse or the first touch fed to engine::Input,
// lifecycle notifications (focus, pause, quit) fed to the frame loop, frame pacing at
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
    int* framesRun = nullptr; // receives the number of frames run, when set
    // Seconds of game time per frame whatever the clock says (a bot's run, the same moment in every
    // screenshot); 0: the real time between frames.
    float fixedFrameTime = 0;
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
