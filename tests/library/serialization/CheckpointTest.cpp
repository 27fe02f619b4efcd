/*
 * Checks how a stored list of preference entries is written into PlayerPrefs at scene start, how
 * that list is read from JSON, and how the key for the store is installed. Start creates a loader
 * inside a construction block, so its creation step runs once the checkpoint is set. The loader
 * writes the entries in list order and then sets the TLCheckpointLoadedOnce flag in the store.
 * That flag is what a later start goes by when alwaysLoadOnAwake is off, so the tests depend on
 * what the store already holds.
 */
#include <gtest/gtest.h>

#include <cstdlib>

#include "library/serialization/GameEncryptionKeyInitializer.h"
#include "library/serialization/GameStateCheckpoint.h"
#include "library/serialization/GameStateCheckpointLoader.h"
#include "library/serialization/PlayerPrefsUtils.h"
#include "library/serialization/RegisterSerializationComponents.h"
#include "library/serialization/SerializationException.h"
#include "platform/assets/AssetDatabase.h"
#include "platform/core/Log.h"
#include "platform/prefs/PrefsTestSupport.h"
#include "platform/scene/ComponentRegistry.h"
#include "platform/scene/Scene.h"

using namespace TazuLabs::GameStateCheckpoint;
using engine::LogCapture;
using engine::LogLevel;
using engine::PlayerPrefs;

namespace {

constexpr const char* KeyVariable = "SR_TEST_PREFS_KEY";

std::shared_ptr<GameStateCheckpoint> Checkpoint(std::vector<PlayerPrefItem> items, bool always = true,
                                                bool active = true) {
    auto c = std::make_shared<GameStateCheckpoint>();
    c->isActive = active;
    c->alwaysLoadOnAwake = always;
    c->playerPrefsSnapshot = std::move(items);
    return c;
}

// Value is text whatever the type; Type picks how it is parsed and stored, and Key is where it
// goes. Name is display text in the form key, colon, tab, value, and other tests leave it empty
// without effect.
const std::vector<PlayerPrefItem> LevelThree = {{"CurrentLevel:\t3", "CurrentLevel", PrefType::Int, "3"},
                                                {"Volume:\t0.5", "Volume", PrefType::Float, "0.5"},
                                                {"Name:\tZed", "Name", PrefType::String, "Zed"}};

class Checkpoints : public ::testing::Test {
protected:
    // A scene start: the loader is created with the checkpoint.
    GameStateCheckpointLoader& Start(std::shared_ptr<GameStateCheckpoint> checkpoint) {
        // Holds back Awake until EndConstruction. Without the block the loader would wake inside
        // AddComponent, before SetCheckpoint had given it anything to load.
        scene.BeginConstruction();
        auto& loader = scene.CreateObject("Checkpoint").AddComponent<GameStateCheckpointLoader>();
        loader.SetCheckpoint(std::move(checkpoint));
        scene.EndConstruction();
        return loader;
    }
    // Declared before the scene, so the store opens first and closes after the components are
    // gone.
    testing_support::OpenStore store;
    engine::Scene scene;
};

TEST_F(Checkpoints, ByDefaultTheEntriesAreRewrittenOnEveryStart) {
    LogCapture log;
    auto& loader = Start(Checkpoint(LevelThree));
    EXPECT_EQ(PlayerPrefs::GetInt("CurrentLevel"), 3);
    EXPECT_EQ(PlayerPrefs::GetFloat("Volume"), 0.5f);
    EXPECT_EQ(PlayerPrefs::GetString("Name"), "Zed");
    EXPECT_TRUE(loader.LoadedOnce());
    EXPECT_TRUE(log.Has(LogLevel::Info, "CurrentLevel : 3"));
    EXPECT_TRUE(log.Has(LogLevel::Info, "Volume : 0.5"));
    store.Reopen(); // written to disk, flag included
    EXPECT_EQ(PlayerPrefs::GetInt("TLCheckpointLoadedOnce"), 1);

    PlayerPrefs::SetInt("CurrentLevel", 8); // the game moved on
    // The flag is already 1 here, but alwaysLoadOnAwake makes the loader write anyway and put 3
    // back over 8.
    Start(Checkpoint(LevelThree));
    EXPECT_EQ(PlayerPrefs::GetInt("CurrentLevel"), 3);
}

TEST_F(Checkpoints, WithoutAlwaysLoadTheEntriesAreWrittenOnlyOnTheFirstStart) {
    Start(Checkpoint(LevelThree, false));
    PlayerPrefs::SetInt("CurrentLevel", 8);
    // The new loader finds the flag from the first start, leaves 8 in place and still reports
    // LoadedOnce.
    auto& second = Start(Checkpoint(LevelThree, false));
    EXPECT_EQ(PlayerPrefs::GetInt("CurrentLevel"), 8);
    EXPECT_TRUE(second.LoadedOnce());
}

TEST_F(Checkpoints, AnEmptySnapshotStillSetsTheFlagAndAnInactiveOneDoesNothing) {
    // The inactive case goes first, while the store has no flag; after the other start its absence
    // could not be checked.
    Start(Checkpoint({}, true, false));
    EXPECT_FALSE(PlayerPrefs::HasKey("TLCheckpointLoadedOnce"));
    Start(Checkpoint({}));
    EXPECT_EQ(PlayerPrefs::GetInt("TLCheckpointLoadedOnce"), 1);
}

TEST_F(Checkpoints, LaterEntriesWithTheSameKeyWin) {
    // The second entry also differs in type, so writing in list order has to replace an integer
    // with a text under the same key.
    Start(Checkpoint({{"", "K", PrefType::Int, "1"}, {"", "K", PrefType::String, "two"}}));
    EXPECT_EQ(PlayerPrefs::GetString("K"), "two");
}

TEST_F(Checkpoints, AValueThatDoesNotParseStopsTheCheckpointBeforeTheFlag) {
    // A word, a number above the int maximum of 2147483647, and a text that is no float.
    for (const auto& [type, value] : std::vector<std::pair<PrefType, const char*>>{
             {PrefType::Int, "three"}, {PrefType::Int, "99999999999"}, {PrefType::Float, "abc"}}) {
        // Clears what the previous round wrote, such as First, so each round's checks stand alone.
        PlayerPrefs::DeleteAll();
        auto checkpoint = Checkpoint(
            {{"", "First", PrefType::Int, "1"}, {"", "Bad", type, value}, {"", "Last", PrefType::Int, "3"}});
        LogCapture log;
        auto& loader = Start(checkpoint); // the creation step logs instead of throwing
        EXPECT_TRUE(log.HasFragment(LogLevel::Error, "Checkpoint entry 'Bad'")) << value;
        // Entries are written one by one with no rollback, so the one before the bad entry stays
        // and the one after it is never reached.
        EXPECT_EQ(PlayerPrefs::GetInt("First"), 1);
        EXPECT_FALSE(PlayerPrefs::HasKey("Bad"));
        EXPECT_FALSE(PlayerPrefs::HasKey("Last"));
        EXPECT_FALSE(PlayerPrefs::HasKey("TLCheckpointLoadedOnce"));
        EXPECT_FALSE(loader.LoadedOnce());
        EXPECT_ANY_THROW(loader.LoadFromCheckpoint()); // called directly, the error reaches the caller
    }
}

TEST_F(Checkpoints, TheLoaderRunsBeforeComponentsThatReadTheStore) {
    struct Reader : engine::Component {
        // A final -1 would mean Awake never ran, and 0 that it ran before the checkpoint was
        // written, as 0 is the fallback passed to GetInt.
        int seen = -1;
        void Awake() override { seen = PlayerPrefs::GetInt("CurrentLevel", 0); }
    };
    scene.BeginConstruction();
    // Creation order alone would wake this component ahead of the loader. Reading 3 shows that the
    // loader's Awake is placed before it.
    auto& reader = scene.CreateObject("Reader").AddComponent<Reader>(); // created first
    scene.CreateObject("Checkpoint")
        .AddComponent<GameStateCheckpointLoader>()
        .SetCheckpoint(Checkpoint(LevelThree));
    scene.EndConstruction();
    EXPECT_EQ(reader.seen, 3);
}

TEST_F(Checkpoints, ConvertIntToDoubleStringMovesOnlyRealIntegers) {
    PlayerPrefs::SetInt("old", 42);
    // The number moves as decimal text to the new key and the old key is removed.
    PlayerPrefsUtils::ConvertIntToDoubleString("old", "new");
    EXPECT_FALSE(PlayerPrefs::HasKey("old"));
    EXPECT_EQ(PlayerPrefs::GetString("new"), "42");

    PlayerPrefs::SetInt("negative", -1234567);
    PlayerPrefsUtils::ConvertIntToDoubleString("negative", "n");
    EXPECT_EQ(PlayerPrefs::GetString("n"), "-1234567");

    PlayerPrefsUtils::ConvertIntToDoubleString("absent", "x");
    EXPECT_FALSE(PlayerPrefs::HasKey("x"));
    PlayerPrefs::SetInt("minusOne", -1); // counts as absent and stays
    PlayerPrefsUtils::ConvertIntToDoubleString("minusOne", "y");
    EXPECT_EQ(PlayerPrefs::GetInt("minusOne"), -1);
    EXPECT_FALSE(PlayerPrefs::HasKey("y"));
}

// ---- the checkpoint asset ----

TEST(CheckpointAsset, TheSampleAssetReads) {
    const char* assets = std::getenv("SR_ASSETS_DIR");
    ASSERT_NE(assets, nullptr);
    const GameStateCheckpoint c =
        LoadGameStateCheckpoint(std::filesystem::path(assets) / "checkpoints" / "default.json");
    EXPECT_TRUE(c.isActive);
    EXPECT_FALSE(c.alwaysLoadOnAwake);
    // An empty list would let the loop below pass without checking an entry.
    ASSERT_FALSE(c.playerPrefsSnapshot.empty());
    for (const PlayerPrefItem& item : c.playerPrefsSnapshot)
        EXPECT_EQ(item.Name, item.Key + ":\t" + item.Value);
}

// The loader's asset reference is filled by the asset database: it reads the same file the same way.
TEST(CheckpointAsset, TheAssetDatabaseReadsItTheSameWay) {
    const char* assets = std::getenv("SR_ASSETS_DIR");
    ASSERT_NE(assets, nullptr);
    engine::AssetDatabase database{std::filesystem::path(assets)};
    const auto viaDatabase = database.Load<GameStateCheckpoint>("checkpoints/default.json");
    const GameStateCheckpoint direct =
        LoadGameStateCheckpoint(std::filesystem::path(assets) / "checkpoints" / "default.json");
    ASSERT_NE(viaDatabase, nullptr);
    EXPECT_EQ(viaDatabase->alwaysLoadOnAwake, direct.alwaysLoadOnAwake);
    ASSERT_EQ(viaDatabase->playerPrefsSnapshot.size(), direct.playerPrefsSnapshot.size());
    for (std::size_t i = 0; i < direct.playerPrefsSnapshot.size(); ++i) {
        EXPECT_EQ(viaDatabase->playerPrefsSnapshot[i].Key, direct.playerPrefsSnapshot[i].Key);
        EXPECT_EQ(viaDatabase->playerPrefsSnapshot[i].Type, direct.playerPrefsSnapshot[i].Type);
        EXPECT_EQ(viaDatabase->playerPrefsSnapshot[i].Value, direct.playerPrefsSnapshot[i].Value);
    }
}

TEST(CheckpointAsset, LeftOutFieldsKeepTheirDefaults) {
    const GameStateCheckpoint c =
        ReadGameStateCheckpoint(R"({"playerPrefsSnapshot": [{"Key": "K", "Value": "v"}]})", "c.json");
    EXPECT_TRUE(c.isActive);
    EXPECT_TRUE(c.alwaysLoadOnAwake);
    ASSERT_EQ(c.playerPrefsSnapshot.size(), 1u);
    EXPECT_EQ(c.playerPrefsSnapshot[0].Type, PrefType::String);
}

// message is a fragment to be found in the error text, so several cases leave out the file name in
// front.
struct BadAsset {
    const char* json;
    const char* message;
};
void PrintTo(const BadAsset& b, std::ostream* os) {
    *os << b.json;
}

class MalformedCheckpoint : public ::testing::TestWithParam<BadAsset> {};
TEST_P(MalformedCheckpoint, IsAnErrorNamingFileAndPlace) {
    try {
        ReadGameStateCheckpoint(GetParam().json, "checkpoints/c.json");
        ADD_FAILURE() << "no error";
    } catch (const CheckpointFormatError& e) {
        EXPECT_NE(std::string(e.what()).find(GetParam().message), std::string::npos) << e.what();
    }
}
// Messages give the path down to the bad value, with list positions counted from 0: in the Bool
// case the entry at 0 is fine and the one at 1 is named.
INSTANTIATE_TEST_SUITE_P(
    Cases, MalformedCheckpoint,
    ::testing::Values(
        BadAsset{"{", "checkpoints/c.json: not valid JSON"},
        BadAsset{"[1]", "checkpoints/c.json: expected a JSON object"},
        BadAsset{R"({"isActiv": true})", "checkpoints/c.json: isActiv: unknown field"},
        BadAsset{R"({"isActive": "yes"})", "isActive: expected true or false"},
        BadAsset{R"({"playerPrefsSnapshot": {}})", "playerPrefsSnapshot: expected an array"},
        BadAsset{R"({"playerPrefsSnapshot": [{"Key": "a"}, {"Type": "Bool"}]})",
                 "playerPrefsSnapshot[1].Type: unknown value 'Bool' (expected one of String, Int, Float)"},
        BadAsset{R"({"playerPrefsSnapshot": [{"Key": 3}]})", "playerPrefsSnapshot[0].Key: expected a text"},
        BadAsset{R"({"playerPrefsSnapshot": [{"Extra": 3}]})", "playerPrefsSnapshot[0].Extra: unknown field"},
        BadAsset{R"({"playerPrefsSnapshot": [7]})", "playerPrefsSnapshot[0]: expected an object"}));

// ---- start-up ----

TEST(GameEncryptionKeyInitializer, InstallsTheConfiguredKeyAndNeverLogsIt) {
    testing_support::TempFolder folder;
    // The key is process-wide, so one left by an earlier test would spoil the HasKey check.
    engine::PrefsEncryption::ClearKey();
    engine::PrefsEncryption::SetKeyEnvironmentVariable(KeyVariable);
    unsetenv(KeyVariable);
    EXPECT_FALSE(GameEncryptionKeyInitializer::Initialize(folder.path()));
    EXPECT_FALSE(engine::PrefsEncryption::HasKey());

    // 64 hex digits are accepted as a key. The later bad value keeps that length but ends in g,
    // which is no hex digit.
    const std::string hex(64, 'c');
    setenv(KeyVariable, hex.c_str(), 1);
    LogCapture log;
    EXPECT_TRUE(GameEncryptionKeyInitializer::Initialize(folder.path()));
    EXPECT_TRUE(engine::PrefsEncryption::HasKey());

    // Removes the good key first; otherwise HasKey could not tell a refused value from a key
    // already installed.
    engine::PrefsEncryption::ClearKey();
    const std::string bad = hex.substr(0, 63) + "g";
    setenv(KeyVariable, bad.c_str(), 1);
    EXPECT_FALSE(GameEncryptionKeyInitializer::Initialize(folder.path()));
    EXPECT_FALSE(engine::PrefsEncryption::HasKey());
    EXPECT_TRUE(log.HasFragment(LogLevel::Error, KeyVariable));
    // A run of eight c's is searched for, so a partly printed key is found as well as a whole one.
    for (const auto& r : log.Records())
        EXPECT_EQ(r.text.find("cccccccc"), std::string::npos);
    unsetenv(KeyVariable);
}

TEST(RegisterSerializationComponents, RegistersWhatDesignersPlace) {
    TazuLabs::Serialization::RegisterSerializationComponents();
    // Registering twice must be accepted and leave the names findable.
    TazuLabs::Serialization::RegisterSerializationComponents();
    for (const char* name : {"SerializationEventsCaller", "SerializationCenter", "GameStateCheckpointLoader"})
        EXPECT_NE(engine::ComponentRegistry::Find(name), nullptr) << name;
}

} // namespace
