#include "tools/common/HeadlessGame.h"

#include <unistd.h>

#include "platform/core/Time.h"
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
    // The clock follows the frames from the start, so that what wakes up reads the clock a replay
    // reads.
    engine::Time::UseManualRealtime(true);
    std::unique_ptr<GameRuntime> game =
        StartGame(options, error, recording ? recording->StoreHook(options) : std::function<void()>());
    if (!game) return nullptr;
    engine::RenderSystem::InstallNull(game->scene);
    return game;
}

void StopHeadless(std::unique_ptr<GameRuntime>& game) {
    if (!game) return;
    StopGame(*game);
    game.reset();
    engine::Scene::SetCurrent(nullptr);
}

} // namespace tools
