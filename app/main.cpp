// shieldrun: the game executable (windowed, or headless with --headless).
#include <cstdio>
#include <iostream>

#include "app/Options.h"
#include "app/Startup.h"
#include "app/WindowRun.h"
#include "platform/core/Log.h"

int main(int argc, char** argv) {
    const ParseResult parsed = ParseOptions(argc, argv);
    if (!parsed.options) {
        (parsed.exitCode == 0 ? std::cout : std::cerr) << parsed.message << "\n";
        return parsed.exitCode;
    }
    AppOptions options = *parsed.options;
    if (const std::string bad = CheckPaths(options); !bad.empty()) {
        std::cerr << "shieldrun: " << bad << "\n";
        return 2;
    }
    // The terminal is for what a player needs to know; --verbose adds the information lines.
    if (!options.verbose) engine::Log::SetConsoleMinimum(engine::LogLevel::Warning);
    if (!options.headless) {
        if (const std::string problem = WindowProblem(); !problem.empty()) {
            std::cerr << "shieldrun: " << problem << "\n";
            return WindowRunNoWindow;
        }
    }
    std::string error;
    auto runtime = StartGame(options, error);
    if (!runtime) {
        std::cerr << "shieldrun: " << error << "\n";
        return 1;
    }
    const OutcomeWatcher watcher;
    const ScriptedPointer pointer(options.gestures);
    int code = 0;
    int framesRun = options.frames;
    if (options.headless) {
        code = RunHeadless(*runtime, options);
    } else {
        WindowOptions window;
        window.width = options.width;
        window.height = options.height;
        window.frames = options.frames;
        window.screenshotPath = options.screenshot.string();
        window.showOverlay = options.overlay;
        window.beforeFrame = [&pointer](int frame) { pointer.BeforeFrame(frame); };
        window.framesRun = &framesRun;
        code = RunWindowed(runtime->scene, runtime->loop, window);
        if (code == WindowRunNoWindow)
            std::cerr
                << "shieldrun: no window could be opened; run under xvfb-run, set SDL_VIDEODRIVER=offscreen, "
                   "or use --headless\n";
    }
    StopGame(*runtime);
    // A headless or scripted run ends with what became of it, for scripts to read.
    if (watcher.HasGame() && (options.headless || options.frames > 0))
        std::cout << FormatOutcome(watcher.Outcome(framesRun), options.json) << std::endl;
    return code;
}
