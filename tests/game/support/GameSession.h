#pragma once
// Test support: the real game scene, loaded headless from the source assets with the real SQLite
// store in a fresh temporary data folder, driven frame by frame through engine::Input.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "game/flow/CutSceneController.h"
#include "game/flow/GameComponents.h"
#include "game/flow/GameConfigProvider.h"
#include "game/flow/GameManager.h"
#include "game/flow/GameSceneServices.h"
#include "game/flow/LevelCompleteDetector.h"
#include "game/flow/LevelManager.h"
#include "game/flow/MainPlayerProvider.h"
#include "game/player/HealthController.h"
#include "game/player/Player.h"
#include "game/presentation/UIController.h"
#include "library/serialization/RegisterSerializationComponents.h"
#include "library/timers/TimerUpdater.h"
#include "library/utilities/TweenManualUpdater.h"
#include "platform/animation/AnimationComponents.h"
#include "platform/app/FrameLoop.h"
#include "platform/assets/AssetDatabase.h"
#include "platform/assets/Instantiate.h"
#include "platform/core/Random.h"
#include "platform/core/Time.h"
#include "platform/haptics/Haptics.h"
#include "platform/input/Input.h"
#include "platform/input/Register.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/physics/Rigidbody.h"
#include "platform/prefs/PlayerPrefs.h"
#include "platform/render/Register.h"
#include "platform/ui/Register.h"
#include "platform/ui/Widgets.h"

namespace spine_test {

inline void RegisterEverything() {
    RegisterAllComponentTypes();
}

// A fresh folder under the system's temporary folder, removed when the object goes.
class TempFolder {
public:
    explicit TempFolder(const std::string& tag) {
        static int counter = 0;
        _path = std::filesystem::temp_directory_path() /
                ("shieldrun-" + tag + "-" + std::to_string(::getpid()) + "-" + std::to_string(++counter));
        std::filesystem::remove_all(_path);
        std::filesystem::create_directories(_path);
    }
    ~TempFolder() {
        std::error_code ec;
        std::filesystem::remove_all(_path, ec);
    }
    const std::filesystem::path& Path() const { return _path; }

private:
    std::filesystem::path _path;
};

inline std::filesystem::path AssetsFolder() {
    const char* dir = std::getenv("SR_ASSETS_DIR");
    return dir ? std::filesystem::path(dir) : std::filesystem::path("assets");
}

// Whether a session plays the first-launch camera flight. Sessions skip it unless they test it: they
// drive play from frame 31, as on a folder where the flight has been seen.
enum class CutScene { Skip, Play };

// One run of the game scene on a data folder: what a process start does (the store opened on the
// folder, the clocks and input at their start values, the scene loaded), frame by frame.
class GameSession {
public:
    static constexpr float FrameTime = 1.0f / 60;

    explicit GameSession(const std::filesystem::path& dataFolder, const char* scenePath = "scenes/game.json",
                         CutScene cutScene = CutScene::Skip) {
        RegisterEverything();
        engine::Time::Reset();
        engine::Time::UseManualRealtime(true);
        engine::Input::Reset();
        engine::Haptics::ResetRecord();
        engine::Haptics::SetEnabled(true);
        EXPECT_TRUE(engine::PlayerPrefs::Open(dataFolder));
        engine::AssetDatabase::Main().SetRoot(AssetsFolder());
        _scene = std::make_unique<engine::Scene>();
        AddGameSceneServices(*_scene);
        _loop = std::make_unique<engine::FrameLoop>(*_scene);
        engine::Scene::SetCurrent(_scene.get());
        engine::LoadScene(*_scene, scenePath);
        if (cutScene == CutScene::Skip) SkipCutScenesThisRun(*_scene);
    }
    ~GameSession() {
        _loop->NotifyQuit();
        _loop.reset();
        _scene.reset();
        engine::Scene::SetCurrent(nullptr);
        engine::PlayerPrefs::Close();
        engine::Input::Reset();
    }

    engine::Scene& Scene() { return *_scene; }
    void Step(int frames = 1, float frameTime = FrameTime) {
        for (int i = 0; i < frames; ++i)
            _loop->Step(frameTime);
    }
    // Steps until the frame counter reads `frame` (the first frame is 1).
    void StepToFrame(int frame) {
        while (engine::Time::FrameCount() < frame)
            Step();
    }

    GameManager& Game() { return *GameManager::Instance(); }
    LevelManager& Levels() { return *LevelManager::Instance(); }
    LevelCompleteDetector& Detector() { return *LevelCompleteDetector::Instance(); }
    UIController& Ui() { return *UIController::Instance(); }
    Player& ThePlayer() { return *MainPlayerProvider::Instance()->GetPlayer(); }
    HealthController& Health() { return *ThePlayer().GetHealthController(); }

    engine::GameObject& Object(const std::string& path) {
        engine::GameObject* go = FindAny(path);
        if (!go) throw std::runtime_error("no object " + path);
        return *go;
    }
    template <class T> T& ComponentAt(const std::string& path) {
        T* c = Object(path).GetComponent<T>();
        if (!c) throw std::runtime_error("no component on " + path);
        return *c;
    }
    bool IsActive(const std::string& path) { return Object(path).ActiveInHierarchy(); }
    std::string TextAt(const std::string& path) { return ComponentAt<engine::Text>(path).GetText(); }

    // The screen-pixel centre of a UI element (its rectangle after layout).
    engine::Vector2 ScreenCentre(const std::string& path) {
        engine::Vector3 corners[4];
        ComponentAt<engine::RectTransform>(path).GetWorldCorners(corners);
        return {(corners[0].x + corners[2].x) * 0.5f, (corners[0].y + corners[2].y) * 0.5f};
    }
    // A finger press and release on a UI element, one frame each.
    void Tap(const std::string& path) {
        const engine::Vector2 at = ScreenCentre(path);
        engine::Input::FeedPointerDown(at);
        Step();
        engine::Input::FeedPointerUp(at);
        Step();
    }
    // Starts the first level the way a player does: a touch held on frame 31.
    void StartByTouch() {
        engine::Input::FeedPointerDown({270, 300});
        StepToFrame(GameManager::FirstTouchFrame + 1);
        engine::Input::FeedPointerUp({270, 300});
        Step();
    }
    // Puts the player's body at world z (x and y kept).
    void MovePlayerToZ(float z) {
        engine::Rigidbody* body = ThePlayer().Body();
        engine::Vector3 p = body ? body->Position() : ThePlayer().transform().Position();
        p.z = z;
        if (body)
            body->SetPosition(p);
        else
            ThePlayer().transform().SetPosition(p);
    }
    // Level instances under the container that are not being destroyed.
    std::vector<std::string> LevelInstances() {
        std::vector<std::string> names;
        for (engine::Transform* child : Object("Level Container").transform().Children())
            if (!child->gameObject().IsDestroying()) names.push_back(child->gameObject().Name());
        return names;
    }

private:
    engine::GameObject* FindAny(const std::string& path) {
        // Scene::Find sees active objects only; walk the tree for inactive panels too.
        std::string_view rest = path;
        const auto slash = rest.find('/');
        const std::string rootName(rest.substr(0, slash));
        for (engine::Transform* root : _scene->Roots()) {
            if (root->gameObject().Name() != rootName || root->gameObject().IsDestroying()) continue;
            if (slash == std::string_view::npos) return &root->gameObject();
            if (engine::Transform* t = root->Find(rest.substr(slash + 1))) return &t->gameObject();
        }
        return nullptr;
    }

    std::unique_ptr<engine::Scene> _scene;
    std::unique_ptr<engine::FrameLoop> _loop;
};

// Records events as text lines, in the order they are raised.
struct EventLog {
    std::vector<std::string> lines;
    std::vector<engine::Connection> connections;
    int detectorCompleted = 0, detectorFailed = 0;
    void Add(std::string line) { lines.push_back(std::move(line)); }
    int Count(const std::string& line) const {
        int n = 0;
        for (const auto& l : lines)
            n += l == line;
        return n;
    }
    void Clear() { lines.clear(); }

    // Every level-flow event of the session's services.
    void Watch(GameSession& s) {
        connections.push_back(
            s.Game().LevelStartEvent.Connect([this](int i) { Add("Start(" + std::to_string(i) + ")"); }));
        connections.push_back(
            s.Game().LevelFailEvent.Connect([this](int i) { Add("Fail(" + std::to_string(i) + ")"); }));
        connections.push_back(
            s.Game().LevelRestartEvent.Connect([this](int i) { Add("Restart(" + std::to_string(i) + ")"); }));
        connections.push_back(s.Game().LevelCompletedEvent.Connect(
            [this](int i) { Add("Completed(" + std::to_string(i) + ")"); }));
        connections.push_back(s.Levels().LevelLoadedEvent.Connect([this] { Add("Loaded"); }));
        connections.push_back(
            s.Levels().LevelUpEvent.Connect([this](int i) { Add("LevelUp(" + std::to_string(i) + ")"); }));
        connections.push_back(s.Levels().LevelFailedEvent.Connect([this] { Add("Failed"); }));
        // The detector's own events are counted apart: the level manager subscribed to them first.
        connections.push_back(s.Detector().LevelCompletedEvent.Connect([this] { ++detectorCompleted; }));
        connections.push_back(s.Detector().LevelFailedEvent.Connect([this] { ++detectorFailed; }));
    }
};

} // namespace spine_test
