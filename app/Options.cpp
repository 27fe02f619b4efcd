#include "app/Options.h"

#include <CLI/CLI.hpp>

#include <cstdlib>
#include <sstream>

std::filesystem::path DefaultDataDir() {
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg)
        return std::filesystem::path(xdg) / "ShieldRun";
    if (const char* home = std::getenv("HOME"); home && *home)
        return std::filesystem::path(home) / ".local" / "share" / "ShieldRun";
    return std::filesystem::current_path() / "ShieldRunData";
}

ParseResult ParseOptions(int argc, const char* const* argv) {
    AppOptions o;
    CLI::App app{"Shield Run: steer, grab armed enemies, use them as shields and throw them."};
    app.set_version_flag("--version", "Shield Run 0.1");
    std::string assets, dataDir, screenshot;
    std::uint32_t seed = 0;
    app.add_flag("--headless", o.headless, "Run without a window, stepping a fixed frame time");
    app.add_option("--frames", o.frames, "Frames to run, then quit (0 = until quit)")
        ->check(CLI::NonNegativeNumber);
    app.add_option("--frame-time", o.frameTime, "Seconds per headless frame (default 1/60)")
        ->check(CLI::Range(0.0001f, 1.0f / 3.0f));
    app.add_option("--scene", o.scene, "Scene file, relative to the assets folder");
    app.add_option("--assets", assets, "Assets folder")->check(CLI::ExistingDirectory);
    app.add_option("--data-dir", dataDir, "Folder for saved progress and settings");
    auto* seedOption = app.add_option("--seed", seed, "Seed of the engine's random generator");
    app.add_option("--screenshot", screenshot, "Write a PNG of the window after --frames frames");
    app.add_option("--width", o.width, "Window width in pixels")->check(CLI::Range(64, 8192));
    app.add_option("--height", o.height, "Window height in pixels")->check(CLI::Range(64, 8192));
    app.add_flag("--overlay", o.overlay, "Show the debug overlay at start (F1 toggles it)");
    app.add_option("--tap", o.taps, "Headless press: FRAME:X,Y[:HOLD_FRAMES] in screen pixels (repeatable)");
    try {
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp&) {
        return {std::nullopt, 0, app.help()};
    } catch (const CLI::CallForVersion&) {
        return {std::nullopt, 0, "Shield Run 0.1"};
    } catch (const CLI::ParseError& e) {
        return {std::nullopt, 2,
                std::string("shieldrun: ") + e.what() + "\nRun with --help for the options."};
    }
    if (!assets.empty()) o.assetsDir = assets;
    o.dataDir = dataDir.empty() ? DefaultDataDir() : std::filesystem::path(dataDir);
    if (seedOption->count() > 0) o.seed = seed;
    if (!screenshot.empty()) o.screenshot = screenshot;
    if (!o.screenshot.empty() && o.headless)
        return {std::nullopt, 2,
                "shieldrun: --screenshot needs a window; drop --headless (use xvfb-run or "
                "SDL_VIDEODRIVER=offscreen)"};
    if (o.headless && o.frames == 0) o.frames = 600;
    return {o, 0, {}};
}
