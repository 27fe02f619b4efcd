#include "tools/common/HeadlessGame.h"

#include <unistd.h>

#include "platform/core/Time.h"
#include "platform/input/Input.h"
#include "platform/render/RenderSystem.h"

namespace tools {

ScratchFolder::ScratchFolder(const std::string& tool)
    : _path(std::filesystem::temp_directory_path() / (tool + "-" + std::to_string(::getpid()))) {
    std::filesystem::remove_all(_path);
    std::filesystem::create_directories(_path);
}

ScratchFolder::~ScratchFolder() {
    std::error_code ec;
    std::filesystem::remove_all(_path, ec);
}

std::unique_ptr<GameRuntime> StartHeadless(const std::filesystem::path& assetsDir,
                                           const std::filesystem::path& dataDir, std::uint32_t seed,
                                           std::string& error, SessionRecording* recording) {
    AppOptions options;
    options.headless = true;
    options.dataDir = dataDir;
    options.assetsDir = assetsDir;
    options.seed = seed;
    options.skipCutScene = true; // tools drive play from frame 31; the camera flight is not theirs
    // A run starts from the clock and the pointer of a fresh process, also when it is not the first
    // run of its process (a benchmark plays several): the frame count decides when play starts.
    engine::Time::Reset();
    engine::Input::Reset();
    // The clock follows the frames from the start, so that what wakes up reads the clock a replay
    // reads.
    engine::Time::UseManualRealtime(true);
    std::unique_ptr<GameRuntime> game =
        StartGame(options, error, recording ? recording->StoreHook(options) : std::function<void()>());
    if (!game) return nullptr;
    // Nobody looks at a tool's frames: they are not gathered (a window run installs its own backend,
    // which gathers).
    engine::RenderSystem::InstallNull(game->scene).SetGathering(false);
    return game;
}

void StopHeadless(std::unique_ptr<GameRuntime>& game) {
    if (!game) return;
    StopGame(*game);
    game.reset();
    engine::Scene::SetCurrent(nullptr);
}

} // namespace tools
