// The level catalogue: the designed levels in order, then the seeded pseudo-random continuation.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "game/flow/LevelDataProvider.h"
#include "game/flow/LevelLoader.h"
#include "game/support/GameScene.h"
#include "game/support/GameSession.h"
#include "game/support/SetField.h"

using namespace spine_test;

namespace {

// A catalogue of `count` entries told apart by their template path.
std::shared_ptr<ReorderableLevelData> Catalogue(int count) {
    // The paths serve only as labels that EntryIndex can read back. A count of 0 gives an empty
    // catalogue, which the small-catalogue test relies on.
    auto data = std::make_shared<ReorderableLevelData>();
    for (int i = 0; i < count; ++i) {
        LevelData entry;
        entry.levelPrefab.path = "level" + std::to_string(i);
        data->levels.push_back(entry);
    }
    return data;
}

// Skips the five characters of "level" and parses the rest, so "level12" gives 12. A null entry
// gives -1, which matches no catalogue position, so a missing entry shows up as a failed
// comparison and not as a crash.
int EntryIndex(const LevelData* entry) {
    return entry ? std::stoi(entry->levelPrefab.path.substr(5)) : -1;
}

// Each call to Provider adds another object to the same scene, so a test can hold references to
// several providers at once; they live until the fixture's scene goes.
class Catalogue_ : public ::testing::Test {
protected:
    void SetUp() override { engine::Scene::SetCurrent(&scene); }
    void TearDown() override { engine::Scene::SetCurrent(nullptr); }
    // A provider whose continuation was drawn for a catalogue of `count` entries.
    LevelDataProvider& Provider(int count) {
        auto& provider = scene.CreateObject("Levels").AddComponent<LevelDataProvider>();
        // The catalogue has to be set before the continuation is drawn, because the range of the
        // draw depends on the number of entries.
        provider.SetLevelData(Catalogue(count));
        provider.GenerateRandomLevels();
        return provider;
    }
    engine::Scene scene;
};

TEST_F(Catalogue_, ContinuationNeverPicksTheFirstLevelNorRepeatsOne) {
    // Three is the smallest catalogue where two neighbouring draws can differ: only indices 1 and
    // 2 are allowed, so the sequence must alternate between them.
    for (int count : {3, 5, 12}) {
        SCOPED_TRACE("catalogue of " + std::to_string(count));
        const auto& random = Provider(count).RandomLevels();
        std::set<int> seen;
        for (std::size_t i = 0; i < random.size(); ++i) {
            EXPECT_GE(random[i], 1);
            EXPECT_LT(random[i], count);
            if (i > 0) {
                EXPECT_NE(random[i], random[i - 1]);
            }
            seen.insert(random[i]);
        }
        // Index 0 is excluded, so a catalogue of 12 must yield exactly the 11 values from 1 to 11.
        EXPECT_EQ(static_cast<int>(seen.size()), count - 1); // every other level turns up in 100 draws
    }
    // With two entries, index 1 is the only one allowed, so here the ban on repeats has to give
    // way.
    const auto& two = Provider(2).RandomLevels();
    EXPECT_TRUE(std::all_of(two.begin(), two.end(), [](int v) { return v == 1; }));
}

TEST_F(Catalogue_, ContinuationIsTheSameOnEveryRunAndReseedsTheEngineGenerator) {
    // Plain auto copies the list, so the comparison below is between two independent results and
    // not between two views of one provider.
    const auto first = Provider(5).RandomLevels();
    // The next number from the shared generator stands for the state that generation left it in.
    // Matching it after the second run shows that the seed and the number of draws are both the
    // same.
    const std::uint32_t afterFirst = engine::Random::NextUInt();
    engine::Random::InitState(1234); // whatever drew before does not matter
    const auto second = Provider(5).RandomLevels();
    EXPECT_EQ(first, second);
    EXPECT_EQ(engine::Random::NextUInt(), afterFirst); // later users draw from the seeded sequence
}

TEST_F(Catalogue_, IndicesMapToTheCatalogueThenToTheContinuationByIndexModulo100) {
    LevelDataProvider& provider = Provider(5);
    const auto& random = provider.RandomLevels();
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(EntryIndex(provider.GetLevelData(i)), i);
    // Past the catalogue the level index itself, modulo 100, selects the continuation entry; the
    // catalogue size is not subtracted. With 5 entries, index 5 reads random[5] and not random[0],
    // and 1234 reads random[34]. The first five continuation entries are therefore not reached
    // until index 100.
    EXPECT_EQ(EntryIndex(provider.GetLevelData(5)), random[5]);
    EXPECT_EQ(EntryIndex(provider.GetLevelData(99)), random[99]);
    EXPECT_EQ(EntryIndex(provider.GetLevelData(100)), random[0]);
    EXPECT_EQ(EntryIndex(provider.GetLevelData(1234)), random[34]);

    provider.SetFixedLevelIndex(3);
    // The samples lie inside the catalogue, at its last entry, just past it and beyond 100, so the
    // override is shown to win over both ways of lookup.
    for (int index : {0, 4, 5, 250})
        EXPECT_EQ(EntryIndex(provider.GetLevelData(index)), 3);
}

TEST_F(Catalogue_, TooSmallCataloguesStayInRange) {
    engine::LogCapture capture;
    EXPECT_EQ(Provider(0).GetLevelData(0), nullptr);
    EXPECT_TRUE(capture.HasFragment(engine::LogLevel::Error, "no level catalogue entries"));
    // A single entry leaves the continuation nothing to pick once the first level is excluded, so
    // every index has to fall back to entry 0.
    LevelDataProvider& single = Provider(1);
    for (int index : {0, 1, 7, 100})
        EXPECT_EQ(EntryIndex(single.GetLevelData(index)), 0);
}

class Loader : public ::testing::Test {
protected:
    void SetUp() override {
        RegisterEverything();
        engine::Scene::SetCurrent(&scene);
        engine::GameObject& go = scene.CreateObject("Loader");
        // The object stays inactive until its container reference is set, so the loader never
        // becomes active without one.
        go.SetActive(false);
        loader = &go.AddComponent<LevelLoader>();
        container = &scene.CreateObject("Container");
        // The offset of 7 makes local and world positions differ, so a test can tell an instance
        // placed at the container from one placed at the world origin.
        container->transform().SetPosition({0, 0, 7});
        SetRef(*loader, "_levelContainer", container->transform());
        go.SetActive(true);
    }
    void TearDown() override { engine::Scene::SetCurrent(nullptr); }
    std::size_t Children() const { return container->transform().ChildCount(); }
    // Members are built in declaration order and destroyed in reverse, so the scene must stay
    // above the loop that is constructed from it.
    GameScene scene;
    engine::FrameLoop loop{scene};
    LevelLoader* loader = nullptr;
    engine::GameObject* container = nullptr;
    engine::AssetDatabase db{AssetsFolder()};
};

TEST_F(Loader, InstanceSitsAtTheContainerOriginAndReplacesThePreviousOne) {
    auto level = db.LoadPrefab("levels/level_02.json");
    engine::Transform* first = loader->LoadLevel(level.get());
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->Parent(), &container->transform());
    EXPECT_EQ(first->LocalPosition(), engine::Vector3(0));
    EXPECT_EQ(first->Position(), engine::Vector3(0, 0, 7));
    loop.Step(1 / 60.0f);
    // Unloading does not detach the old instance at once, which is why the child count is 2 after
    // the next load and drops to 1 only after a step.
    loader->UnloadCurrentLevel();
    loader->LoadLevel(level.get());
    EXPECT_EQ(Children(), 2u); // side by side until the end of the frame
    loop.Step(1 / 60.0f);
    EXPECT_EQ(Children(), 1u);
    EXPECT_EQ(loader->LoadLevel(nullptr), nullptr); // an entry without a template yields nothing
}

TEST_F(Loader, ABrokenTemplateIsReportedAndBuildsNothing) {
    auto broken = db.PrefabFromText(
        "levels/broken.json",
        R"({"name": "Broken", "components": [{"type": "Level", "_finishPlaceholder": 5}]})");
    // The capture starts after the template has been made, so the expected error has to come from
    // the LoadLevel call.
    engine::LogCapture capture;
    EXPECT_EQ(loader->LoadLevel(broken.get()), nullptr);
    EXPECT_TRUE(capture.HasFragment(engine::LogLevel::Error, "broken.json"));
    // The step carries out any destruction still pending, so a count of zero shows that no
    // half-built instance stays behind in the container.
    loop.Step(1 / 60.0f);
    EXPECT_EQ(Children(), 0u);
}

// In the game scene the override picks the template while index, number and difficulty follow the
// real index.
TEST(CatalogueInScene, FixedLevelIndexPicksTheTemplateOnly) {
    TempFolder data("catalogue");
    GameSession s(data.Path());
    // The first step loads the saved level at index 0, so the override set below affects only the
    // loads that follow.
    s.Step();
    auto& provider = s.ComponentAt<LevelDataProvider>("Game");
    EXPECT_EQ(provider.CatalogueCount(), 21); // the tutorial and twenty designed levels
    provider.SetFixedLevelIndex(2);
    s.Levels().LoadNextLevel(); // index 1
    // The step clears out the replaced level; before it, the old instance could still be listed
    // beside the new one.
    s.Step();
    EXPECT_EQ(s.LevelInstances(), std::vector<std::string>{"Two Posts"});
    EXPECT_EQ(s.Levels().CurrentLevelIndex(), 1);
    const GameConfig& config = *GameConfigProvider::Config();
    const FloatRange range = config.levelRange; // level number 2, not the template's number 3
    // The level number is mapped linearly onto the range and clamped, so numbers outside it take
    // the curve's value at 0 or 1. On a range of 1 to 21, for example, number 2 would be evaluated
    // at 0.05.
    EXPECT_FLOAT_EQ(config.difficulty, config.difficultyCurve.Evaluate(std::clamp(
                                           (2 - range.min) / (range.max - range.min), 0.0f, 1.0f)));

    // Past the catalogue, without the override: the continuation's entry, never the first level.
    provider.SetFixedLevelIndex(-1);
    // Starting from index 1, four loads pass through 2, 3 and 4 to reach 5. After the step only
    // the last instance may be left, so the three in between must be cleared in the same frame.
    for (int i = 0; i < 4; ++i)
        s.Levels().LoadNextLevel(); // index 5, four loads within one frame
    s.Step();
    // The expected template is asked from the provider and not written out by name, so reordering
    // the catalogue does not break the check.
    const engine::Prefab* expected = provider.GetLevelData(5)->levelPrefab.Get();
    ASSERT_NE(expected, nullptr);
    EXPECT_EQ(s.LevelInstances(), std::vector<std::string>{expected->RootName()});
}

} // namespace
