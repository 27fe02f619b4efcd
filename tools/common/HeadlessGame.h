#pragma once
// What every headless tool (bot, level check) does before and after it drives the game: a scratch
// data folder, the game started from its scene without a window (null renderer, frame-driven clock),
// and a tidy stop. Frame thread only; one game per process (the engine's input, time and store are
// process-wide).
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

#include "app/Replay.h"
#include "app/Startup.h"

namespace tools {

// A fresh, empty folder under the system's temporary folder, named after the tool and the process;
// removed with everything in it when the object goes.
class ScratchFolder {
public:
    explicit ScratchFolder(const std::string& tool);
    ~ScratchFolder();
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;
    const std::filesystem::path& Path() const { return _path; }

private:
    std::filesystem::path _path;
};

// Seconds per frame of every headless tool run: the game's own 60 frames per second.
inline constexpr float ToolFrameTime = 1.0f / 60;

// Starts the game headless on `dataDir` with the assets of `assetsDir` (empty: the game's own
// search) and the engine random seeded with `seed`; frames are neither gathered nor drawn and the clock
// only advances with the frames; the first-launch camera flight does not play (nor is it marked as
// shown). Returns null with the reason in `error` (a bad asset). With `recording` (opened), the run's
// start-up state goes into it; Attach() it once the driver is ready.
std::unique_ptr<GameRuntime> StartHeadless(const std::filesystem::path& assetsDir,
                                           const std::filesystem::path& dataDir, std::uint32_t seed,
                                           std::string& error, SessionRecording* recording = nullptr);

// Delivers the quit notification, writes what is pending to disk and closes the store; `game` is
// empty afterwards.
void StopHeadless(std::unique_ptr<GameRuntime>& game);

} // namespace tools
