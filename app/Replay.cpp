/*
 * Records a play session as numbered events and world hashes, and plays such a recording back to
 * check that the world comes out the same. On the recording side, SessionRecording gathers the
 * header in two stages around the game's start, then a SessionRecorder stamps input, resizes and
 * reloads with the current frame number. On the replay side, Replay copies the recorded store into
 * a temporary folder, starts the game from it, feeds each frame its events and compares hashes
 * until the end or the first difference. Both sides use the same 0-based frame number: events go
 * in before the frame steps, checks are taken after it.
 */
#include "app/Replay.h"

#include <cstdlib>
#include <map>
#include <memory>
#include <optional>

#include "app/LevelReload.h"
#include "platform/assets/AssetDatabase.h"
#include "platform/core/Log.h"
#include "platform/core/Random.h"
#include "platform/core/Screen.h"
#include "platform/core/Time.h"
#include "platform/input/Input.h"
#include "platform/jobs/JobSystem.h"
#include "platform/render/RenderSystem.h"

// ---- recording ----

SessionRecorder::SessionRecorder(RecordingWriter& writer, int checkEvery)
    : _writer(writer), _checkEvery(checkEvery < 1 ? 1 : checkEvery), _width(engine::Screen::Width()),
      _height(engine::Screen::Height()) {
    // The callback keeps a pointer to this recorder and reads _frame at the moment of the call, so
    // input fed before AfterFrame has counted a frame belongs to that frame.
    engine::Input::SetFeedListener([this](engine::Input::Feed feed, engine::Vector2 at) {
        using Kind = RecordedEvent::Kind;
        const Kind kind = feed == engine::Input::Feed::Down ? Kind::Down
                          : feed == engine::Input::Feed::Up ? Kind::Up
                                                            : Kind::Move;
        _writer.Event({_frame, kind, at.x, at.y, 0, 0});
    });
}

// The listener holds this recorder's address, so it must be cleared before the object goes away.
SessionRecorder::~SessionRecorder() {
    engine::Input::SetFeedListener(nullptr);
}

void SessionRecorder::BeforeFrame() {
    // Compares with the last size seen, so a resize gives one event rather than one per frame.
    if (engine::Screen::Width() == _width && engine::Screen::Height() == _height) return;
    _width = engine::Screen::Width();
    _height = engine::Screen::Height();
    _writer.Event({_frame, RecordedEvent::Kind::Screen, 0, 0, _width, _height});
}

void SessionRecorder::AfterFrame(const engine::Scene& scene) {
    // Tests the number of frames finished, not the index: with _checkEvery at 60 the checks fall
    // on frames 59, 119 and so on. The increment comes afterwards so that the check carries the
    // number of the frame just run.
    if ((_frame + 1) % _checkEvery == 0) _writer.Check({_frame, HashWorld(scene)});
    ++_frame;
}

void SessionRecorder::Reload() {
    _writer.Event({_frame, RecordedEvent::Kind::Reload, 0, 0, 0, 0});
}

void SessionRecorder::OverlayPress() {
    _writer.Event({_frame, RecordedEvent::Kind::Overlay, 0, 0, 0, 0});
}

bool SessionRecorder::Finish(const RunOutcome& outcome, const engine::Scene& scene, std::string& error) {
    // After the last AfterFrame, _frame equals the count of frames run: frames 0 to 599 leave it
    // at 600.
    return _writer.Close({_frame, outcome, HashWorld(scene)}, error);
}

bool SessionRecording::Open(const std::filesystem::path& file, std::string& error) {
    return _writer.Open(file, error);
}

std::function<void()> SessionRecording::StoreHook(const AppOptions& options) {
    // The options are copied into the hook, but this object is held by pointer and must still
    // exist when StartGame calls it.
    return [this, options] { _header = HeaderFor(options, options.seed.value_or(0)); };
}

void SessionRecording::Attach() {
    _header.assets = HashFolder(engine::AssetDatabase::Main().Root());
    _header.random = engine::Random::GetState();
    _writer.WriteHeader(_header);
    _recorder = std::make_unique<SessionRecorder>(_writer, _header.checkEvery);
}

void SessionRecording::Step(GameRuntime& game, float frameTime) {
    _recorder->BeforeFrame();
    game.loop.Step(frameTime);
    _recorder->AfterFrame(game.scene);
}

bool SessionRecording::Finish(const RunOutcome& outcome, const engine::Scene& scene, std::string& error) {
    return _recorder->Finish(outcome, scene, error);
}

RecordingHeader HeaderFor(const AppOptions& options, std::uint32_t seed) {
    RecordingHeader h;
    h.seed = seed;
    h.scene = options.scene;
    h.frameTime = options.frameTime;
    h.skipCutScene = options.skipCutScene;
    h.screenWidth = engine::Screen::Width();
    h.screenHeight = engine::Screen::Height();
    // Adding 0.5 rounds to the nearest whole frame count: a frame time of 0.02 gives 50. Frames
    // longer than two seconds would round to 0, which the lower bound of 1 prevents.
    h.checkEvery = std::max(1, static_cast<int>(1.0f / options.frameTime + 0.5f)); // a second of game time
    h.store = engine::PlayerPrefs::PlainEntries();
    return h;
}

// ---- replay ----

namespace {

// A fresh private folder for the replay's store, removed with this object.
class TempFolder {
public:
    TempFolder() {
        std::string pattern = (std::filesystem::temp_directory_path() / "shieldrun-replay-XXXXXX").string();
        // mkdtemp overwrites the X characters in place, hence the mutable string. On failure _path
        // stays empty, which Replay tests for.
        if (::mkdtemp(pattern.data())) _path = pattern;
    }
    ~TempFolder() {
        std::error_code ec;
        // The error_code overload reports a failed removal without throwing, as a destructor must
        // not throw.
        if (!_path.empty()) std::filesystem::remove_all(_path, ec);
    }
    const std::filesystem::path& Path() const { return _path; }

private:
    std::filesystem::path _path;
};

// Fills the folder with the recorded entries and closes the store again, because StartGame opens
// it itself from the same folder.
bool WriteStore(const std::filesystem::path& folder, const RecordingHeader& h) {
    using Kind = engine::PlayerPrefs::PlainEntry::Kind;
    if (!engine::PlayerPrefs::Open(folder)) return false;
    for (const auto& e : h.store) {
        if (e.kind == Kind::Int)
            engine::PlayerPrefs::SetInt(e.key, e.intValue);
        else if (e.kind == Kind::Float)
            engine::PlayerPrefs::SetFloat(e.key, e.floatValue);
        else
            engine::PlayerPrefs::SetString(e.key, e.text);
    }
    const bool saved = engine::PlayerPrefs::Save();
    engine::PlayerPrefs::Close();
    return saved;
}

// The recording's events, fed frame by frame.
class EventFeed {
public:
    EventFeed(const std::vector<RecordedEvent>& events, LevelReloader& reloader)
        : _events(events), _reloader(reloader) {}

    void BeforeFrame(int frame) {
        _overlayPress = false;
        // The cursor only moves forward, so events must be in ascending frame order; one with an
        // earlier number would hold back all that follow.
        for (; _next < _events.size() && _events[_next].frame == frame; ++_next)
            Feed(_events[_next]);
    }
    bool OverlayPress() const { return _overlayPress; }

private:
    void Feed(const RecordedEvent& e) {
        using Kind = RecordedEvent::Kind;
        const engine::Vector2 at(e.x, e.y);
        switch (e.kind) {
        case Kind::Down:
            engine::Input::FeedPointerDown(at);
            break;
        case Kind::Move:
            engine::Input::FeedPointerMove(at);
            break;
        case Kind::Up:
            engine::Input::FeedPointerUp(at);
            break;
        case Kind::Reload:
            _reloader.Request();
            break;
        case Kind::Screen:
            engine::Screen::SetSize(e.width, e.height);
            break;
        case Kind::Overlay:
            // Feeds no input itself: the flag makes the press capture in RunFrames claim the
            // press, and it lasts until the next BeforeFrame.
            _overlayPress = true;
            break;
        }
    }
    const std::vector<RecordedEvent>& _events;
    LevelReloader& _reloader;
    std::size_t _next = 0;
    bool _overlayPress = false;
};

// Replay compares outcomes through this text, so level, state, frame count and kills must all
// agree.
std::string Describe(const RunOutcome& o) {
    return FormatOutcome(o, false);
}

AppOptions OptionsFor(const Recording& recording, const ReplaySettings& settings,
                      const std::filesystem::path& dataDir) {
    const RecordingHeader& h = recording.header;
    AppOptions o;
    o.headless = true;
    o.scene = h.scene;
    o.seed = h.seed;
    o.frameTime = h.frameTime;
    o.skipCutScene = h.skipCutScene;
    o.frames = recording.end.frames;
    o.assetsDir = settings.assetsDir;
    o.dataDir = dataDir;
    o.dataDirGiven = true;
    return o;
}

// The process-wide state a fresh process starts from; a replay inside a longer-lived one (tests,
// tools) must start from it too.
void ResetProcessState(const RecordingHeader& h) {
    engine::Time::Reset();
    engine::Input::Reset();
    engine::Screen::SetSize(h.screenWidth, h.screenHeight);
    engine::Time::UseManualRealtime(true);
}

// Compares the world with `expected` at `frame`; the first difference goes into the report.
void Compare(const engine::Scene& scene, const WorldHash& expected, int frame, ReplayReport& report) {
    // Counted before comparing, so that a failing check is included and the message can give its
    // position.
    ++report.checks;
    const WorldHash now = HashWorld(scene);
    if (now == expected) return;
    report.firstDifference = frame;
    report.differingParts = now.Differences(expected);
}

// Runs the recorded frames, checking as recorded, until the end or the first difference.
void RunFrames(GameRuntime& game, const Recording& recording, const AppOptions& o, ReplayReport& report) {
    // Goes before the scene it hooks into.
    LevelReloader reloader(game.scene);
    EventFeed feed(recording.events, reloader);
    // The callback refers to the local feed, so it is removed at the end of this function.
    const engine::Input::CaptureId overlay =
        engine::Input::AddPressCapture([&feed](engine::Vector2) { return feed.OverlayPress(); });
    // Nothing is drawn or looked at: the frames are not gathered.
    engine::RenderSystem::InstallNull(game.scene).SetGathering(false);
    std::size_t next = 0;
    for (int frame = 0; frame < o.frames && report.firstDifference < 0; ++frame) {
        feed.BeforeFrame(frame);
        game.loop.Step(o.frameTime);
        report.frames = frame + 1;
        // Shares the forward-only cursor scheme of EventFeed; checks must be in frame order too.
        for (; next < recording.checks.size() && recording.checks[next].frame == frame &&
               report.firstDifference < 0;
             ++next)
            Compare(game.scene, recording.checks[next].hash, frame, report);
    }
    // The end hash describes the world after the last frame, so 600 frames report a difference
    // here as frame 599.
    if (report.firstDifference < 0) Compare(game.scene, recording.end.hash, report.frames - 1, report);
    engine::Input::RemovePressCapture(overlay);
}

void Conclude(const Recording& recording, const std::string& name, bool sameAssets, ReplayReport& report) {
    // The extra one is the end check: 600 frames checked every 60 give 11 in total, and a
    // difference at frame 179 reads "check 3 of 11".
    const std::size_t total = recording.checks.size() + 1;
    // A hash difference is reported first, since the run stopped there and its outcome may be
    // unfinished.
    if (report.firstDifference >= 0) {
        report.message = "Replay of " + name + " differs at frame " + std::to_string(report.firstDifference) +
                         " (check " + std::to_string(report.checks) + " of " + std::to_string(total) +
                         "): " + report.differingParts + " not as recorded";
    } else if (Describe(report.outcome) != Describe(recording.end.outcome)) {
        report.message = "Replay of " + name + " ends differently: recorded " +
                         Describe(recording.end.outcome) + ", replayed " + Describe(report.outcome);
    }
    // Differing assets only help to explain a failure; a replay that matches passes regardless.
    if (!report.message.empty() && !sameAssets)
        report.message += " (the assets folder is not the one recorded: its files differ)";
    if (!report.message.empty()) return;
    report.ok = true;
    report.message = "Replay of " + name + " matches: " + std::to_string(report.checks) + " checks over " +
                     std::to_string(report.frames) + " frames; " + Describe(report.outcome);
}

} // namespace

namespace {
// The replay's store is a copy in a temporary folder, removed afterwards: its writes need not wait
// for the disk. Stores opened after the replay are durable again.
struct ScratchStores {
    ScratchStores() { engine::PlayerPrefs::SetDurable(false); }
    ~ScratchStores() { engine::PlayerPrefs::SetDurable(true); }
};
} // namespace

ReplayReport Replay(const Recording& recording, const std::string& name, const ReplaySettings& settings) {
    ReplayReport report;
    // Locals are destroyed in reverse order: the folder is removed after the game is gone, and
    // durable stores return last, on early returns as well.
    const ScratchStores scratch;
    TempFolder folder;
    if (folder.Path().empty() || !WriteStore(folder.Path(), recording.header)) {
        report.message = "Replay of " + name + " could not prepare its temporary data folder";
        return report;
    }
    const AppOptions o = OptionsFor(recording, settings, folder.Path());
    std::optional<engine::JobThreadLimit> limit;
    // Held in an optional outside the if, so the limit lasts until Replay returns; 0 sets none.
    if (settings.threads > 0) limit.emplace(settings.threads);
    ResetProcessState(recording.header);
    std::string error;
    auto game = StartGame(o, error);
    if (!game) {
        report.message = "Replay of " + name + " could not start the game: " + error;
        return report;
    }
    const bool sameAssets = HashFolder(engine::AssetDatabase::Main().Root()) == recording.header.assets;
    // The recorded state was taken after start-up, so it is restored at the same point, replacing
    // whatever loading the scene left.
    engine::Random::SetState(recording.header.random);
    // Created after StartGame, because it looks up the running session, and before the first
    // frame, so that it hears level events from the start.
    const OutcomeWatcher watcher;
    RunFrames(*game, recording, o, report);
    // Read while the game still exists, as the kill count comes from the live GameManager.
    report.outcome = watcher.Outcome(report.frames);
    StopGame(*game);
    game.reset();
    Conclude(recording, name, sameAssets, report);
    return report;
}
