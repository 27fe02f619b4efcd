// Live level reload on a copy of the assets folder: a designer's edit shows up, a broken level file or
// a broken prefab keeps the old level running and says what is wrong and where.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "app/LevelReload.h"
#include "app/Startup.h"
#include "game/flow/LevelManager.h"
#include "platform/core/Log.h"
#include "platform/core/Time.h"
#include "platform/input/Input.h"
#include "platform/render/Material.h"
#include "platform/render/RenderSystem.h"
#include "platform/render/Renderer.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Transform.h"

namespace fs = std::filesystem;

namespace {

// A file that cannot be opened gives an empty string, not an error. Replace then fails because it
// finds nothing to replace.
std::string ReadText(const fs::path& file) {
    std::ifstream in(file);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// The temporary stream closes at the end of the statement, so the whole text is on disk before a
// reload reads the file.
void WriteText(const fs::path& file, const std::string& text) {
    std::ofstream(file, std::ios::trunc) << text;
}

// Changes the first occurrence only. The text must match the file exactly, spaces included. If it
// is absent, the assertion fails and leaves this helper with the file untouched, but the calling
// test runs on, because ASSERT returns only from the function it stands in.
void Replace(const fs::path& file, const std::string& from, const std::string& to) {
    std::string text = ReadText(file);
    const auto at = text.find(from);
    ASSERT_NE(at, std::string::npos) << from << " in " << file;
    WriteText(file, text.replace(at, from.size(), to));
}

// Each test gets a running game on its own copy of the assets, so it can damage level and prefab
// files without touching the real ones.
class LevelReloadTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine::Log::SetConsoleMinimum(engine::LogLevel::Warning);
        // The process id keeps test processes running side by side out of each other's folders.
        // The remove_all that follows clears what an earlier process with the same id may have
        // left.
        _root = fs::temp_directory_path() / ("shieldrun-reload-" + std::to_string(::getpid()));
        fs::remove_all(_root);
        fs::create_directories(_root);
        const char* assets = std::getenv("SR_ASSETS_DIR");
        fs::copy(assets ? assets : "assets", _root / "assets", fs::copy_options::recursive);
        AppOptions o;
        o.headless = true;
        o.assetsDir = _root / "assets";
        o.dataDir = _root / "data";
        o.seed = 3;
        // Time and input are static state that outlives a test, so both are reset before the game
        // starts.
        engine::Time::Reset();
        engine::Input::Reset();
        std::string error;
        _game = StartGame(o, error);
        // A failed start skips the test body, but TearDown still runs. That is why TearDown checks
        // _game before stopping it.
        ASSERT_TRUE(_game) << error;
        engine::RenderSystem::InstallNull(_game->scene);
        Frames(3);
    }
    void TearDown() override {
        // The game is stopped and released before its folder goes, since its assets and data both
        // lie inside _root.
        if (_game) StopGame(*_game);
        _game.reset();
        fs::remove_all(_root);
        engine::Log::SetConsoleMinimum(engine::LogLevel::Info);
    }
    void Frames(int n) {
        for (int i = 0; i < n; ++i)
            _game->loop.Step(1.0f / 60);
    }
    engine::GameObject* Level() const { return LevelManager::Instance()->CurrentLevelInstance(); }
    // Gives 0 when the level or the wall is missing. The tests expect -7.5 or -6, so a missing
    // wall fails the comparison instead of crashing.
    float SideLeftX() const {
        engine::Transform* wall = Level() ? Level()->transform().Find("Side Left") : nullptr;
        return wall ? wall->LocalPosition().x : 0.0f;
    }
    // The ground's material: a data asset shared with the scene, which tints it per level.
    std::shared_ptr<engine::Material> GroundMaterial() const {
        engine::Transform* ground = Level() ? Level()->transform().Find("Ground") : nullptr;
        auto* renderer = ground ? ground->gameObject().GetComponent<engine::MeshRenderer>() : nullptr;
        return renderer ? renderer->SharedMaterial() : nullptr;
    }
    fs::path Tutorial() const { return _root / "assets" / "levels" / "tutorial.json"; }

    fs::path _root;
    std::unique_ptr<GameRuntime> _game;
};

TEST_F(LevelReloadTest, AnEditedLevelFileIsSeenAtOnceAndOnLaterLoads) {
    ASSERT_FLOAT_EQ(SideLeftX(), -7.5f);
    const std::shared_ptr<engine::Material> ground = GroundMaterial();
    ASSERT_TRUE(ground);
    // A handle can be asked later whether its object still exists; a raw pointer to the old level
    // would dangle once the level is destroyed.
    const engine::Handle<engine::GameObject> old(Level());
    // The name is part of the searched text so that only this wall's entry can match, not another
    // object at the same position.
    Replace(Tutorial(), R"("name": "Side Left", "position": [-7.5, 1, 16])",
            R"("name": "Side Left", "position": [-6, 1, 16])");
    const ReloadResult r = ReloadCurrentLevel(_game->scene);
    EXPECT_TRUE(r.ok) << r.message;
    EXPECT_EQ(r.message, "Level reloaded: levels/tutorial.json");
    // The old level is destroyed at the end of a frame, so one frame must pass before the handle
    // and the child count are checked.
    Frames(1);
    EXPECT_FALSE(old) << "the old level is gone at the end of the frame";
    EXPECT_FLOAT_EQ(SideLeftX(), -6.0f);
    // One child means that the new level took the old one's place under the parent and does not
    // stand beside it.
    EXPECT_EQ(Level()->transform().Parent()->ChildCount(), 1u);
    EXPECT_EQ(GroundMaterial(), ground) << "data assets stay shared";
    // The replay button builds the level from the new file too.
    LevelManager::Instance()->LoadCurrentLevel();
    Frames(1);
    EXPECT_FLOAT_EQ(SideLeftX(), -6.0f);
}

// The three cases break different things: a missing bracket makes the level file invalid JSON, a
// number for _finishSpot is valid JSON but refused, and a misspelt component type sits in a prefab
// the level uses. In the last case the message has to name the prefab file.
TEST_F(LevelReloadTest, ABrokenFileKeepsTheOldLevelAndSaysWhereItIsBroken) {
    struct Case {
        const char* file;
        std::string from, to;
        const char* mentions;
    } cases[] = {
        {"levels/tutorial.json", R"("position": [-7.5, 1, 16])", R"("position": [-7.5, 1, 16)",
         "levels/tutorial.json"},
        {"levels/tutorial.json", R"({"type": "Level", )", R"({"type": "Level", "_finishSpot": 1, )",
         "_finishSpot"},
        {"prefabs/wall.json", R"({"type": "BoxCollider"})", R"({"type": "BoxColider"})", "prefabs/wall.json"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.to);
        const fs::path file = _root / "assets" / c.file;
        // The good text is put back at the end of each pass. Otherwise the breaks would pile up,
        // and the last reload of the test could not succeed.
        const std::string good = ReadText(file);
        const engine::Handle<engine::GameObject> before(Level());
        Replace(file, c.from, c.to);
        const ReloadResult r = ReloadCurrentLevel(_game->scene);
        EXPECT_FALSE(r.ok);
        // rfind with position 0 matches only at the start of the string, so this checks a prefix.
        EXPECT_EQ(r.message.rfind("Level not reloaded: ", 0), 0u) << r.message;
        EXPECT_NE(r.message.find(c.mentions), std::string::npos) << r.message;
        // A replaced level goes at the end of a frame, so a wrongly discarded one would be gone
        // after these two.
        Frames(2);
        EXPECT_TRUE(before) << "the old level runs on";
        EXPECT_EQ(Level(), before.Get());
        WriteText(file, good);
    }
    // Mended, it reloads.
    EXPECT_TRUE(ReloadCurrentLevel(_game->scene).ok);
}

// The key press asks between frames; the reload happens in the next frame, after Update.
TEST_F(LevelReloadTest, ARequestIsDoneInTheNextFrame) {
    LevelReloader reloader(_game->scene);
    int heard = 0;
    reloader.onRequest = [&heard] { ++heard; };
    const engine::Handle<engine::GameObject> old(Level());
    // Request calls onRequest at once but leaves the level alone: the generation is still 0 here
    // and becomes 1 only after the next frame has run.
    reloader.Request();
    EXPECT_EQ(heard, 1);
    EXPECT_EQ(reloader.Generation(), 0);
    Frames(1);
    EXPECT_EQ(reloader.Generation(), 1);
    EXPECT_TRUE(reloader.Last().ok) << reloader.Last().message;
    EXPECT_FALSE(old);
    EXPECT_NE(Level(), nullptr);
}

} // namespace
