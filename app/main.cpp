// shieldrun: the game executable (windowed, or headless with --headless).
#include <cstdio>
#include <iostream>

#include "app/Options.h"
#include "app/Startup.h"
#include "app/WindowRun.h"

int main(int argc, char** argv) {
    const ParseResult parsed = ParseOptions(argc, argv);
    if (!parsed.options) {
        (parsed.exitCode == 0 ? std::cout : std::cerr) << parsed.message << "\n";
        return parsed.exitCode;
    }
    const AppOptions& options = *parsed.options;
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
    int code = 0;
    if (options.headless) {
        code = RunHeadless(*runtime, options);
    } else {
        WindowOptions window;
        window.width = options.width;
        window.height = options.height;
        window.frames = options.frames;
        window.screenshotPath = options.screenshot.string();
        window.showOverlay = options.overlay;
        code = RunWindowed(runtime->scene, runtime->loop, window);
        if (code == WindowRunNoWindow)
            std::cerr
                << "shieldrun: no window could be opened; run under xvfb-run, set SDL_VIDEODRIVER=offscreen, "
                   "or use --headless\n";
    }
    StopGame(*runtime);
    return code;
}
