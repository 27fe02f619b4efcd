// shieldrun: the game executable (windowed, or headless with --headless; --record and --replay for
// deterministic sessions).
#include <chrono>
#include <cstdio>
#include <iostream>
#include <memory>
#include <optional>

#include "app/LevelReload.h"
#include "app/Options.h"
#include "app/Recording.h"
#include "app/Replay.h"
#include "app/Startup.h"
#include "app/WindowRun.h"
#include "platform/core/Log.h"
#include "platform/core/Time.h"
#include "platform/jobs/JobSystem.h"

namespace {

// Plays a recording back instead of a normal game and turns the result into the process exit code:
// 2 when the recording can't be read, 1 when the replay differs from it, 0 when it matches. main
// returns this value as it stands, before it limits job threads or probes for a window, so the
// thread count is handed over in ReplaySettings.
int ReplayCommand(const AppOptions& options) {
    Recording recording;
    std::string error;
    if (!ReadRecording(options.replay, recording, error)) {
        std::cerr << "shieldrun: --replay: " << error << "\n";
        return 2;
    }
    const ReplayReport report =
        Replay(recording, options.replay.string(), ReplaySettings{options.assetsDir, options.threads});
    // JSON goes to stdout whether or not the replay matched, so a script must look at "matches" or
    // the exit code. The plain message moves to stderr on a mismatch.
    if (options.json)
        std::cout << "{\"matches\": " << (report.ok ? "true" : "false")
                  << ", \"first_difference\": " << report.firstDifference << ", \"checks\": " << report.checks
                  << ", \"outcome\": " << FormatOutcome(report.outcome, true) << "}" << std::endl;
    else
        (report.ok ? std::cout : std::cerr) << report.message << std::endl;
    return report.ok ? 0 : 1;
}

// The braces fill Notice by position, so the order here must follow its declaration. The second
// value is a failure flag, hence the negated ok.
WindowOptions::Notice NoticeOf(const LevelReloader& reloader) {
    return {reloader.Last().message, !reloader.Last().ok, reloader.Generation()};
}

} // namespace

int main(int argc, char** argv) {
    const ParseResult parsed = ParseOptions(argc, argv);
    // Missing options need not mean an error: with exit code 0 the message is ordinary output and
    // goes to stdout.
    if (!parsed.options) {
        (parsed.exitCode == 0 ? std::cout : std::cerr) << parsed.message << "\n";
        return parsed.exitCode;
    }
    // A copy that can be changed, because recording may fill in the seed below.
    AppOptions options = *parsed.options;
    if (const std::string bad = CheckPaths(options); !bad.empty()) {
        std::cerr << "shieldrun: " << bad << "\n";
        return 2;
    }
    // The terminal is for what a player needs to know; --verbose adds the information lines.
    if (!options.verbose) engine::Log::SetConsoleMinimum(engine::LogLevel::Warning);
    if (!options.replay.empty()) return ReplayCommand(options);
    // Left empty for a thread count of 0. Being declared before the runtime, the limit is in force
    // when the game starts and is released only after the runtime is destroyed.
    std::optional<engine::JobThreadLimit> threads;
    if (options.threads > 0) threads.emplace(options.threads);
    // Probed before the recording is opened and the game started, so a machine without a display
    // leaves neither behind.
    if (!options.headless) {
        if (const std::string problem = WindowProblem(); !problem.empty()) {
            std::cerr << "shieldrun: " << problem << "\n";
            return WindowRunNoWindow;
        }
    }
    const bool recording = !options.record.empty();
    std::optional<SessionRecording> session;
    std::string error;
    if (recording) {
        // The seed a replay needs; chosen here when none was given.
        if (!options.seed)
            options.seed =
                static_cast<std::uint32_t>(std::chrono::steady_clock::now().time_since_epoch().count());
        if (!session.emplace().Open(options.record, error)) {
            std::cerr << "shieldrun: " << error << "\n";
            return 2;
        }
        // Real-time delays follow game time, as in a replay.
        engine::Time::UseManualRealtime(true);
    }
    // The seed must be settled by now, since StartGame and the recording's store hook both take
    // these options.
    auto runtime =
        StartGame(options, error, recording ? session->StoreHook(options) : std::function<void()>());
    if (!runtime) {
        std::cerr << "shieldrun: " << error << "\n";
        return 1;
    }
    // Null means "not recording"; the hooks below test this pointer and not the flag.
    SessionRecorder* recorder = nullptr;
    if (recording) {
        session->Attach();
        recorder = &session->Recorder();
    }
    LevelReloader reloader(runtime->scene);
    if (recorder) reloader.onRequest = [recorder] { recorder->Reload(); };
    const OutcomeWatcher watcher;
    const ScriptedPointer pointer(options.gestures);
    auto before = [recorder](int) {
        if (recorder) recorder->BeforeFrame();
    };
    auto after = [recorder, &runtime](int) {
        if (recorder) recorder->AfterFrame(runtime->scene);
    };
    int code = 0;
    // A headless run keeps the requested count; a windowed run gets this variable's address and
    // can write its own.
    int framesRun = options.frames;
    if (options.headless) {
        code = RunHeadless(*runtime, options, before, after);
    } else {
        WindowOptions window;
        window.width = options.width;
        window.height = options.height;
        window.frames = options.frames;
        window.screenshotPath = options.screenshot.string();
        window.showOverlay = options.overlay;
        // Scripted gestures go first, so the frame's pointer input is in place when the recorder's
        // hook runs.
        window.beforeFrame = [&pointer, &before](int frame) {
            pointer.BeforeFrame(frame);
            before(frame);
        };
        window.afterFrame = after;
        window.framesRun = &framesRun;
        if (recording) window.fixedFrameTime = options.frameTime;
        window.onReloadKey = [&reloader] { reloader.Request(); };
        window.notice = [&reloader] { return NoticeOf(reloader); };
        if (recorder) window.onOverlayPress = [recorder] { recorder->OverlayPress(); };
        code = RunWindowed(runtime->scene, runtime->loop, window);
        if (code == WindowRunNoWindow)
            std::cerr
                << "shieldrun: no window could be opened; run under xvfb-run, set SDL_VIDEODRIVER=offscreen, "
                   "or use --headless\n";
    }
    // Must come before StopGame, because it still reads the scene. A failure here replaces only a
    // code of 0, so an earlier window error keeps its own exit code.
    if (recorder && !session->Finish(watcher.Outcome(recorder->Frame()), runtime->scene, error)) {
        std::cerr << "shieldrun: " << error << "\n";
        if (code == 0) code = 1;
    }
    StopGame(*runtime);
    // A headless or scripted run ends with what became of it, for scripts to read.
    if (watcher.HasGame() && (options.headless || options.frames > 0))
        std::cout << FormatOutcome(watcher.Outcome(framesRun), options.json) << std::endl;
    return code;
}
