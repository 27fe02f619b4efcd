// Designer values the game cannot use are refused when their file loads, naming the file and field:
// numbers beyond the float range, speeds below zero, a level override past the catalogue.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>

#include "game/flow/GameConfig.h"
#include "game/support/GameSession.h"
#include "platform/assets/Instantiate.h"

namespace {

using testing::HasSubstr;
using namespace spine_test;

// Turns a load's outcome into text: the message of the engine::AssetError it throws, or "no error"
// when it throws nothing, so a value wrongly accepted fails the substring check with a readable
// result. An exception of another type passes through and fails the test.
std::string ErrorOf(const std::function<void()>& load) {
    try {
        load();
    } catch (const engine::AssetError& e) {
        return e.what();
    }
    return "no error";
}

TEST(DesignerRanges, ConfigurationValuesTheGameCannotUseAreRefused) {
    TempFolder folder("ranges");
    struct Case {
        const char* text;
        const char* expected;
    };
    // 1e39 is a valid JSON number but lies above the largest float, about 3.4e38. Health has the
    // stricter bound: 0 itself is refused there, while the speed and interval messages allow 0.
    for (const Case c :
         {Case{R"({"playerMaxSpeed": 1e39})", "playerMaxSpeed: expected a number within the float"},
          Case{R"({"playerMaxSpeed": -2})", "playerMaxSpeed: expected a value at least 0, got -2"},
          Case{R"({"_easyDifficulty": {"shootInterval": -1}})",
               "_easyDifficulty.shootInterval: expected a value at least 0"},
          Case{R"({"PlayerHealth": 0})", "PlayerHealth: expected a value greater than 0"}}) {
        // The temporary stream closes at the end of this statement, so the text is on disk before
        // the load. Opening it also truncates the previous case's text.
        std::ofstream(folder.Path() / "config.json") << c.text;
        // A new database for each case keeps an earlier load of the same path from answering for
        // this one.
        engine::AssetDatabase db(folder.Path());
        EXPECT_THAT(ErrorOf([&] { db.Load<GameConfig>("config.json"); }), HasSubstr(c.expected)) << c.text;
    }
}

TEST(DesignerRanges, AFixedLevelIndexPastTheCatalogueIsRefused) {
    RegisterEverything();
    engine::AssetDatabase db(AssetsFolder());
    engine::Scene scene;
    auto provider = [&](int index) {
        return db.PrefabFromText(
            "provider.json",
            R"({"components": [{"type": "LevelDataProvider", "_levelData": "config/levels.json",
                                     "_fixedLevelIndex": )" +
                std::to_string(index) + "}]}");
    };
    EXPECT_THAT(ErrorOf([&] { engine::Validate(*provider(99)); }),
                HasSubstr("components[0]._fixedLevelIndex: expected a value from -1 to 20, got 99"));
    // -2 is just below the lowest accepted index; -1 must still pass, as checked below.
    EXPECT_THAT(ErrorOf([&] { engine::Validate(*provider(-2)); }), HasSubstr("from -1 to 20"));
    EXPECT_NO_THROW(engine::Validate(*provider(2)));
    EXPECT_NO_THROW(engine::Validate(*provider(-1)));
}

} // namespace
