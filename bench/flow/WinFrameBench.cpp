// The win frame: the whole frame in which the player crosses the finish line of the game scene (the
// level-up panel, the progress save, the events). Goal <= 2 ms: the durable write of the progress is
// the store's writer thread's, not the frame's. Each iteration loads the next level and starts play
// outside the timing, then times the one frame that wins it.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <random>

#include "game/flow/CutSceneController.h"
#include "game/flow/GameComponents.h"
#include "game/flow/GameManager.h"
#include "game/flow/GameSceneServices.h"
#include "game/flow/LevelCompleteDetector.h"
#include "game/flow/LevelManager.h"
#include "game/flow/MainPlayerProvider.h"
#include "game/player/Player.h"
#include "platform/app/FrameLoop.h"
#include "platform/assets/AssetDatabase.h"
#include "platform/assets/Instantiate.h"
#include "platform/core/Log.h"
#include "platform/core/Time.h"
#include "platform/physics/Rigidbody.h"
#include "platform/prefs/PlayerPrefs.h"
#include "platform/render/RenderSystem.h"

namespace {

class Session {
public:
    Session()
        : _folder(std::filesystem::temp_directory_path() / ("sr-win-bench-" + std::to_string(getpid()) + "-" +
                                                            std::to_string(std::random_device{}()))) {
        engine::Log::SetConsoleEnabled(false);
        RegisterAllComponentTypes();
        engine::Time::Reset();
        engine::Time::UseManualRealtime(true);
        engine::PlayerPrefs::Open(_folder);
        engine::AssetDatabase::Main().SetRoot(SR_BENCH_ASSETS_DIR);
        AddGameSceneServices(_scene);
        engine::Scene::SetCurrent(&_scene);
        engine::RenderSystem::InstallNull(_scene);
        engine::LoadScene(_scene, "scenes/game.json");
        SkipCutScenesThisRun(_scene);
        Step(GameManager::FirstTouchFrame + 2);
    }
    ~Session() {
        _loop.NotifyQuit();
        engine::Scene::SetCurrent(nullptr);
        engine::PlayerPrefs::Close();
        std::filesystem::remove_all(_folder);
    }
    void Step(int frames = 1) {
        for (int i = 0; i < frames; ++i)
            _loop.Step(1.0f / 60);
    }
    void PutPlayerPastTheFinish() {
        Player* player = MainPlayerProvider::Instance()->GetPlayer();
        engine::Rigidbody* body = player->Body();
        engine::Vector3 p = body ? body->Position() : player->transform().Position();
        p.z = LevelCompleteDetector::Instance()->FinishZ() + 30;
        if (body)
            body->SetPosition(p);
        else
            player->transform().SetPosition(p);
    }

private:
    std::filesystem::path _folder;
    engine::Scene _scene;
    engine::FrameLoop _loop{_scene};
};

void BM_WinFrame(benchmark::State& state) {
    Session session;
    int wins = 0;
    auto counter = LevelManager::Instance()->LevelUpEvent.Connect([&](int) { ++wins; });
    for (auto _ : state) {
        state.PauseTiming();
        GameManager::Instance()->OnLoadNextLevel();
        session.Step(3);
        session.PutPlayerPastTheFinish();
        const int before = wins;
        state.ResumeTiming();
        session.Step();
        state.PauseTiming();
        if (wins != before + 1) {
            state.SkipWithError("the frame did not win the level");
            break;
        }
        state.ResumeTiming();
    }
    engine::PlayerPrefs::Save(); // the background writes end before the store closes
}
BENCHMARK(BM_WinFrame)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(200)
    ->Repetitions(3)
    ->ReportAggregatesOnly();

} // namespace
