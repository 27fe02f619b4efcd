#pragma once
// Live reload of the level in play from the files on disk (F5 in the window): a designer edits a
// level file, or a prefab it places, and sees the change at once. The new files are read and checked
// first; a broken file leaves the old level running and the error is kept for the screen. A reload
// rebuilds the level as a replay would (player back at the start, enemies at their posts) and keeps
// the session where it is (waiting, playing, or on a result panel). Frame thread only.
#include <functional>
#include <string>

#include "platform/scene/Scene.h"

struct ReloadResult {
    bool ok = false;
    std::string message; // "Level reloaded: levels/level_01.json", or what is wrong and where
};

// Reloads the current level of `scene` now: reads the level's template (and the prefabs it places)
// from disk into a scratch database, checks every field and reference, and only then swaps the
// catalogue entry to the new template and loads it. Call it where a button handler could run (in
// Update or right after it), so the old level goes at the end of that frame as on a replay.
ReloadResult ReloadCurrentLevel(engine::Scene& scene);

// A reload asked for between frames (a key press) and done in the next frame, right after Update.
class LevelReloader {
public:
    explicit LevelReloader(engine::Scene& scene);
    ~LevelReloader();
    LevelReloader(const LevelReloader&) = delete;
    LevelReloader& operator=(const LevelReloader&) = delete;

    // Asks for a reload in the coming frame; `onRequest` (a recorder) hears it first.
    void Request();
    std::function<void()> onRequest;
    // The result of the last reload; its message is empty before the first.
    const ReloadResult& Last() const { return _last; }
    // Counts finished reloads, so a display can tell a new result from an old one.
    int Generation() const { return _generation; }

private:
    engine::Scene& _scene;
    engine::Scene::HookId _hook = 0;
    bool _pending = false;
    ReloadResult _last;
    int _generation = 0;
};
