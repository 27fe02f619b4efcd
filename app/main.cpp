// shieldrun: the game executable (windowed, or headless with --headless).
#include <cstdio>
#include <iostream>

#include "app/Options.h"
#include "app/Startup.h"

int main(int argc, char** argv) {
    const ParseResult parsed = ParseOptions(argc, argv);
    if (!parsed.options) {
        (parsed.exitCode == 0 ? std::cout : std::cerr) << parsed.message << "\n";
        return parsed.exitCode;
    }
    const AppOptions& options = *parsed.options;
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
        std::cerr << "shieldrun: the windowed run is not built yet; use --headless\n";
        code = 1;
    }
    StopGame(*runtime);
    return code;
}
