/*
 * Turns the command line into an AppOptions value in two stages. ParseOptions declares the options
 * with CLI11, whose validators refuse bad values during the parse, then reads tap and drag texts
 * into gestures and tests the combinations that span several options. CheckPaths runs on that
 * result and is the stage that goes through the chosen folders on disk: it settles the assets
 * folder, looks for the scene file and creates a data folder that was asked for. Both hand a
 * problem back as text.
 */
#include "app/Options.h"

#include <CLI/CLI.hpp>

#include "platform/analytics_sdk/AnalyticsClient.h"

#include <charconv>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <sstream>

namespace {

// Recording.cpp keeps the same two bounds for a header's frame_time. Widening them here alone
// would let a session be recorded at a step that its reader then refuses.
constexpr float MinFrameTime = 0.0001f;
constexpr float MaxFrameTime = 1.0f / 3.0f;
constexpr int MaxFrameNumber = INT_MAX / 2; // leaves room for a gesture's move and hold

// The whole text must be the number: from_chars skips no spaces and takes no plus sign, and p ==
// end refuses "12x". In that last case out has already become 12, so a caller may use it only
// after true.
bool ReadInt(std::string_view text, long long& out) {
    const char* end = text.data() + text.size();
    auto [p, ec] = std::from_chars(text.data(), end, out);
    return ec == std::errc() && p == end && !text.empty();
}

// from_chars also reads "inf" and "nan" as numbers; isfinite refuses them, so the range and screen
// tests that follow work on ordinary values.
bool ReadFloat(std::string_view text, float& out) {
    const char* end = text.data() + text.size();
    auto [p, ec] = std::from_chars(text.data(), end, out);
    return ec == std::errc() && p == end && !text.empty() && std::isfinite(out);
}

// "X,Y" in pixels.
bool ReadPoint(std::string_view text, float& x, float& y) {
    const std::size_t comma = text.find(',');
    return comma != std::string_view::npos && ReadFloat(text.substr(0, comma), x) &&
           ReadFloat(text.substr(comma + 1), y);
}

// Reads into a long long and compares before narrowing, so a number too big for int is refused
// instead of wrapped. out keeps its old value on failure. lo is 0 for a frame index and 1 for a
// duration.
bool ReadCount(std::string_view text, int lo, int& out) {
    long long v = 0;
    if (!ReadInt(text, v) || v < lo || v > MaxFrameNumber) return false;
    out = static_cast<int>(v);
    return true;
}

// Empty parts are kept, so "5::3" gives "5", "" and "3", and the number readers then refuse the
// empty one. The views point into the caller's text, which must outlive them.
std::vector<std::string_view> Split(std::string_view text, char separator) {
    std::vector<std::string_view> parts;
    std::size_t start = 0;
    for (std::size_t i = 0; i <= text.size(); ++i)
        if (i == text.size() || text[i] == separator) {
            parts.push_back(text.substr(start, i - start));
            start = i + 1;
        }
    return parts;
}

// A whole number in [lo, hi]; the message says what the option counts.
CLI::Validator WholeNumber(long long lo, long long hi, const std::string& what) {
    // CLI11 takes an empty result as acceptance and other text as the error. The check sees the
    // raw word before CLI11 converts it, so forms that ReadInt refuses, such as "0x10" or "+5", do
    // not get through. The lambda copies its captures because it runs after this function has
    // returned.
    return CLI::Validator(
        [=](std::string& text) -> std::string {
            long long v = 0;
            if (ReadInt(text, v) && v >= lo && v <= hi) return {};
            return "'" + text + "' is not " + what + "; expected a whole number from " + std::to_string(lo) +
                   " to " + std::to_string(hi);
        },
        "", "");
}

CLI::Validator Seconds(float lo, float hi) {
    return CLI::Validator(
        [=](std::string& text) -> std::string {
            float v = 0;
            if (ReadFloat(text, v) && v >= lo && v <= hi) return {};
            std::ostringstream out;
            out << "'" << text << "' is not a frame time; expected seconds from " << lo << " to " << hi
                << " (default 1/60)";
            return out.str();
        },
        "", "");
}

// ParseOptions reads an empty assets, record, replay or screenshot string as "option not given".
// Refusing an empty value here keeps that reading true when someone passes --record "".
CLI::Validator NotEmpty(const std::string& what) {
    return CLI::Validator(
        [=](std::string& text) { return text.empty() ? "an empty " + what : std::string(); }, "", "");
}

// Testing the two ends is enough, since a straight line between two points of a rectangle stays in
// it. The edges count as inside: with a width of 540, X = 540 passes and 540.5 does not.
std::string OutsideScreen(const PointerGesture& g, const AppOptions& o) {
    auto outside = [&](float x, float y) {
        return x < 0 || y < 0 || x > static_cast<float>(o.width) || y > static_cast<float>(o.height);
    };
    if (!outside(g.fromX, g.fromY) && !outside(g.toX, g.toY)) return {};
    return "a point lies outside the " + std::to_string(o.width) + " x " + std::to_string(o.height) +
           " screen (pixels, origin bottom-left)";
}

// The first candidate with a scenes folder wins, so a start from a folder one or two levels down
// still finds the assets. The fallback is returned untested; CheckPaths notices a bad one when it
// looks for the scene file.
std::filesystem::path FindAssets() {
    for (const char* candidate : {"assets", "../assets", "../../assets"})
        if (std::filesystem::exists(std::filesystem::path(candidate) / "scenes")) return candidate;
    return SR_SOURCE_ASSETS_DIR;
}

} // namespace

// "120:270,480:15" gives frame 120, both ends at 270,480, no move frames and 15 hold frames. On
// false g may be partly filled and must be dropped.
bool ParseTap(const std::string& text, PointerGesture& g) {
    const auto parts = Split(text, ':');
    if (parts.size() < 2 || parts.size() > 3) return false;
    if (!ReadCount(parts[0], 0, g.frame) || !ReadPoint(parts[1], g.fromX, g.fromY)) return false;
    g.toX = g.fromX;
    g.toY = g.fromY;
    g.moveFrames = 0;
    g.holdFrames = 1;
    return parts.size() == 2 || ReadCount(parts[2], 1, g.holdFrames);
}

// "60:100,200:400,200:30:10" presses at frame 60, moves 300 pixels to the right over 30 frames and
// holds for 10. The move needs at least one frame; a hold that is left out becomes one frame.
bool ParseDrag(const std::string& text, PointerGesture& g) {
    const auto parts = Split(text, ':');
    if (parts.size() < 4 || parts.size() > 5) return false;
    if (!ReadCount(parts[0], 0, g.frame) || !ReadPoint(parts[1], g.fromX, g.fromY) ||
        !ReadPoint(parts[2], g.toX, g.toY) || !ReadCount(parts[3], 1, g.moveFrames))
        return false;
    g.holdFrames = 1;
    return parts.size() == 4 || ReadCount(parts[4], 1, g.holdFrames);
}

std::filesystem::path DefaultDataDir() {
    // A variable that is set but empty counts as unset; otherwise the result would be a path
    // relative to the working directory.
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg)
        return std::filesystem::path(xdg) / "ShieldRun";
    if (const char* home = std::getenv("HOME"); home && *home)
        return std::filesystem::path(home) / ".local" / "share" / "ShieldRun";
    return std::filesystem::current_path() / "ShieldRunData";
}

ParseResult ParseOptions(int argc, const char* const* argv) {
    AppOptions o;
    CLI::App app{"Shield Run: steer through the level to the finish line."};
    app.set_version_flag("--version", "Shield Run 0.1");
    // CLI11 writes through references to these locals and to o during app.parse, so they must be
    // declared before the options and live until the parse is done.
    std::string assets, dataDir, screenshot, record, replay;
    std::vector<std::string> taps, drags;
    std::uint32_t seed = 0;
    app.add_flag("--headless", o.headless, "Run without a window, stepping a fixed frame time");
    auto* framesOption = app.add_option("--frames", o.frames,
                                        "Frames to run, then quit (0 = until quit; headless default 600)")
                             ->check(WholeNumber(0, INT_MAX, "a frame count"));
    app.add_option("--frame-time", o.frameTime, "Seconds per headless frame (default 1/60, at most 1/3)")
        ->check(Seconds(MinFrameTime, MaxFrameTime));
    app.add_option("--scene", o.scene, "Scene file, relative to the assets folder")
        ->check(NotEmpty("scene file name"));
    app.add_option("--assets", assets,
                   "Assets folder (default: assets/ found from here, else the source tree's)")
        ->check(NotEmpty("folder name"));
    auto* dataDirOption = app.add_option("--data-dir", dataDir, "Folder for saved progress and settings")
                              ->check(NotEmpty("folder name"));
    auto* seedOption = app.add_option("--seed", seed, "Seed of the engine's random generator")
                           ->check(WholeNumber(0, UINT32_MAX, "a seed"));
    app.add_option("--screenshot", screenshot, "Write a PNG of the window after --frames frames")
        ->check(NotEmpty("file name"));
    app.add_option("--width", o.width, "Window width in pixels")->check(WholeNumber(64, 8192, "a width"));
    app.add_option("--height", o.height, "Window height in pixels")->check(WholeNumber(64, 8192, "a height"));
    app.add_flag("--overlay", o.overlay, "Show the debug overlay at start (F1 toggles it)");
    app.add_option("--tap", taps,
                   "Press without moving: FRAME:X,Y[:HOLD_FRAMES] in screen pixels (repeatable)");
    app.add_option("--drag", drags,
                   "Press at X1,Y1, move to X2,Y2 over FRAMES frames, hold, lift: "
                   "FRAME:X1,Y1:X2,Y2:FRAMES[:HOLD_FRAMES] (repeatable)");
    app.add_flag("--json", o.json, "Print the outcome line as JSON");
    app.add_flag("--verbose", o.verbose, "Also print information lines of the log");
    app.add_flag("--skip-cutscene", o.skipCutScene,
                 "Do not play the first-launch camera flight in this run (it stays unseen for the next)");
    app.add_option("--analytics-url", o.analyticsUrl,
                   "Collector address for analytics events (http://HOST[:PORT][/PATH]); default: the file "
                   "analytics.jsonl in the data folder");
    app.add_option("--record", record,
                   "Record the session into FILE (inputs, seed, start-up state, world checks every second); "
                   "frames then run at the fixed --frame-time")
        ->check(NotEmpty("file name"));
    app.add_option("--replay", replay,
                   "Play a recorded session back headless and check the world against it (exit 0: it "
                   "matches, 1: it differs)")
        ->check(NotEmpty("file name"));
    app.add_option("--threads", o.threads,
                   "Worker threads of the job system (default: every hardware thread)")
        ->check(WholeNumber(1, 1024, "a thread count"));
    // Help and version requests arrive as exceptions derived from ParseError, so their handlers
    // must stand before the general one; behind it, --help would end with exit code 2.
    try {
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp&) {
        return {std::nullopt, 0, app.help()};
    } catch (const CLI::CallForVersion&) {
        return {std::nullopt, 0, "Shield Run 0.1"};
    } catch (const CLI::ParseError& e) {
        return {std::nullopt, 2, std::string("shieldrun: ") + e.what()};
    }
    auto fail = [](const std::string& message) {
        return ParseResult{std::nullopt, 2, "shieldrun: " + message};
    };
    for (const std::string& text : taps) {
        PointerGesture g;
        if (!ParseTap(text, g))
            return fail(
                "--tap: '" + text +
                "' is not FRAME:X,Y[:HOLD_FRAMES] (FRAME from 0, HOLD_FRAMES from 1, X and Y in pixels)");
        // Tested after the whole parse, when o.width and o.height are final: --width may stand
        // behind --tap on the command line.
        if (const std::string where = OutsideScreen(g, o); !where.empty())
            return fail("--tap: '" + text + "': " + where);
        o.gestures.push_back(g);
    }
    for (const std::string& text : drags) {
        PointerGesture g;
        if (!ParseDrag(text, g))
            return fail(
                "--drag: '" + text +
                "' is not FRAME:X1,Y1:X2,Y2:FRAMES[:HOLD_FRAMES] (FRAME from 0, FRAMES and HOLD_FRAMES "
                "from 1, X and Y in pixels)");
        if (const std::string where = OutsideScreen(g, o); !where.empty())
            return fail("--drag: '" + text + "': " + where);
        o.gestures.push_back(g);
    }
    if (!record.empty()) o.record = record;
    if (!replay.empty()) o.replay = replay;
    // The names below are looked up by presence, not by value: --width 540 is refused although 540
    // is the default. --assets, --threads, --json and --verbose are not among them and may go with
    // a replay.
    if (!o.replay.empty()) {
        if (!o.record.empty()) return fail("--replay and --record: one session at a time");
        // The recording says all of these; a second source would make the replay a different run.
        for (const char* name :
             {"--headless", "--frames", "--frame-time", "--scene", "--data-dir", "--seed", "--screenshot",
              "--width", "--height", "--overlay", "--tap", "--drag", "--analytics-url", "--skip-cutscene"})
            if (app.count(name) > 0)
                return fail(std::string("--replay plays the recorded session as it was: drop ") + name);
        o.headless = true;
    }
    if (!assets.empty()) o.assetsDir = assets;
    o.dataDirGiven = dataDirOption->count() > 0;
    o.dataDir = o.dataDirGiven ? std::filesystem::path(dataDir) : DefaultDataDir();
    if (seedOption->count() > 0) o.seed = seed;
    if (!screenshot.empty()) o.screenshot = screenshot;
    if (!o.screenshot.empty() && o.headless)
        return fail(
            "--screenshot needs a window; drop --headless (use xvfb-run or SDL_VIDEODRIVER=offscreen)");
    if (!o.screenshot.empty() && (framesOption->count() == 0 || o.frames == 0))
        return fail("--screenshot needs --frames N (N from 1): the picture is taken after that many frames");
    if (!o.analyticsUrl.empty()) {
        engine::analytics::CollectorUrl url;
        std::string problem;
        if (!engine::analytics::ParseCollectorUrl(o.analyticsUrl, url, problem))
            return fail("--analytics-url: " + problem);
    }
    // Tests the value, so --headless --frames 0 also becomes 600 frames, ten seconds of game time
    // at the default step. A replay keeps 0, and so does a windowed run, which goes on until quit.
    if (o.headless && o.frames == 0 && o.replay.empty()) o.frames = 600;
    return {o, 0, {}};
}

std::string CheckPaths(AppOptions& o) {
    namespace fs = std::filesystem;
    std::error_code ec;
    if (o.assetsDir.empty()) {
        o.assetsDir = FindAssets();
    } else if (!fs::is_directory(o.assetsDir, ec)) {
        return "--assets: '" + o.assetsDir.string() + "' is not a folder";
    } else if (!fs::is_directory(o.assetsDir / "scenes", ec)) {
        return "--assets: '" + o.assetsDir.string() + "' is not an assets folder (it has no scenes/ folder)";
    }
    if (!fs::is_regular_file(o.assetsDir / o.scene, ec))
        return "--scene: '" + o.scene + "' is not a file of the assets folder '" + o.assetsDir.string() + "'";
    if (!o.dataDirGiven) return {}; // the default folder: a failure only means nothing is saved
    if (fs::exists(o.dataDir, ec) && !fs::is_directory(o.dataDir, ec))
        return "--data-dir: '" + o.dataDir.string() + "' is not a folder";
    // Asked before the folder is created, so the narrowing to owner-only access below applies to a
    // folder made here and leaves the permissions of an existing one as they were.
    const bool existed = fs::exists(o.dataDir, ec);
    fs::create_directories(o.dataDir, ec);
    if (ec) return "--data-dir: cannot create the folder '" + o.dataDir.string() + "': " + ec.message();
    if (!existed) fs::permissions(o.dataDir, fs::perms::owner_all, ec); // saves are the player's alone
    return {};
}
