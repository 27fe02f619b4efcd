/*
 * Checks how command lines become options, gestures or error messages, and whether the paths they
 * name can be used. Every test goes through Parse, which hands ParseOptions an argument list like
 * the one main receives. A good line gives a result with options set; a bad one leaves options
 * empty and carries exit code 2 and a short message. The path tests go one step further and pass
 * the parsed options to CheckPaths, which touches the disk and returns an empty string when all is
 * well.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "app/Options.h"

namespace {

// The program name goes in front because argv[0] is not an option. The list is taken by value, so
// the insertion does not change the caller's table.
ParseResult Parse(std::vector<const char*> args) {
    args.insert(args.begin(), "shieldrun");
    return ParseOptions(static_cast<int>(args.size()), args.data());
}

TEST(Options, ValidValuesAndDefaults) {
    const auto r = Parse(
        {"--headless", "--frames", "120", "--frame-time", "0.02", "--seed", "7", "--data-dir", "saves"});
    ASSERT_TRUE(r.options);
    EXPECT_TRUE(r.options->headless);
    EXPECT_EQ(r.options->frames, 120);
    EXPECT_FLOAT_EQ(r.options->frameTime, 0.02f);
    EXPECT_EQ(r.options->seed, 7u);
    EXPECT_EQ(r.options->dataDir, "saves");
    // With only --headless given, the rest shows the defaults. The seed has no default number: it
    // stays unset, which a caller can tell apart from a seed of 0.
    const auto d = Parse({"--headless"});
    ASSERT_TRUE(d.options);
    EXPECT_EQ(d.options->frames, 600);
    EXPECT_FALSE(d.options->seed);
    EXPECT_TRUE(d.options->analyticsUrl.empty());
    EXPECT_FALSE(d.options->skipCutScene);
    const auto skip = Parse({"--skip-cutscene"});
    ASSERT_TRUE(skip.options);
    EXPECT_TRUE(skip.options->skipCutScene);
    const auto a = Parse({"--analytics-url", "http://127.0.0.1:9000/collect"});
    ASSERT_TRUE(a.options);
    EXPECT_EQ(a.options->analyticsUrl, "http://127.0.0.1:9000/collect");
    const auto rec = Parse({"--record", "run.jsonl", "--threads", "2", "--headless"});
    ASSERT_TRUE(rec.options) << rec.message;
    EXPECT_EQ(rec.options->record, "run.jsonl");
    EXPECT_EQ(rec.options->threads, 2);
    // --headless is left out on purpose, since --replay has to switch it on by itself. Giving both
    // is refused, as the table in the next test shows.
    const auto rep = Parse({"--replay", "run.jsonl", "--threads", "1", "--assets", "a"});
    ASSERT_TRUE(rep.options) << rep.message;
    EXPECT_TRUE(rep.options->headless) << "a replay runs headless";
    EXPECT_EQ(rep.options->replay, "run.jsonl");
}

// Each case must leave options empty and name the culprit. Some values are bad alone, such as a
// frame time of 0; others only in combination, such as --screenshot with --headless, or --replay
// with an option that the recording already settles.
TEST(Options, BadValuesNameTheOption) {
    struct Case {
        std::vector<const char*> args;
        const char* mentions;
    } cases[] = {
        {{"--frames", "-3"}, "--frames"},
        {{"--frames", "many"}, "--frames"},
        {{"--frame-time", "0"}, "--frame-time"},
        {{"--frame-time", "2"}, "--frame-time"},
        {{"--seed", "x"}, "--seed"},
        {{"--width", "5"}, "--width"},
        {{"--bogus"}, "--bogus"},
        {{"--headless", "--screenshot", "a.png"}, "--screenshot"},
        {{"--frame-time", "nan"}, "--frame-time"},
        {{"--frame-time", "inf"}, "--frame-time"},
        {{"--frames", "-1"}, "--frames"},
        {{"--frames", "99999999999"}, "--frames"},
        {{"--screenshot", "a.png"}, "--screenshot"},
        {{"--screenshot", "a.png", "--frames", "0"}, "--screenshot"},
        {{"--data-dir", ""}, "--data-dir"},
        {{"--scene", ""}, "--scene"},
        {{"--tap", "40:270,400:30x"}, "--tap"},
        {{"--tap", "40:270,400:0"}, "--tap"},
        {{"--tap", "40:270"}, "--tap"},
        {{"--tap", "-1:270,400"}, "--tap"},
        {{"--tap", "40:2700,400"}, "--tap"},
        {{"--tap", "40:nan,400"}, "--tap"},
        {{"--drag", "40:270,300:270,400"}, "--drag"},
        {{"--drag", "40:270,300:270,400:0"}, "--drag"},
        {{"--drag", "40:270,300:270,400:10:5:1"}, "--drag"},
        {{"--analytics-url", "ftp://collector/x"}, "--analytics-url"},
        {{"--threads", "0"}, "--threads"},
        {{"--record", ""}, "--record"},
        {{"--replay", "a.jsonl", "--record", "b.jsonl"}, "one session at a time"},
        {{"--replay", "a.jsonl", "--seed", "3"}, "drop --seed"},
        {{"--replay", "a.jsonl", "--headless", "--frames", "9"}, "drop --headless"},
        {{"--replay", "a.jsonl", "--tap", "40:270,400"}, "drop --tap"},
    };
    for (const auto& c : cases) {
        const auto r = Parse(c.args);
        EXPECT_FALSE(r.options) << c.mentions;
        EXPECT_EQ(r.exitCode, 2) << c.mentions;
        // Mostly this is the option's name; the replay cases look for a phrase that tells the
        // player which option to drop or why two of them clash.
        EXPECT_NE(r.message.find(c.mentions), std::string::npos) << r.message;
        // One short line a player can read: no 309-digit limits.
        EXPECT_EQ(r.message.find('\n'), std::string::npos) << r.message;
        EXPECT_LT(r.message.size(), 200u) << r.message;
    }
    // The accepted range is named.
    EXPECT_NE(Parse({"--frames", "-1"}).message.find("from 0 to 2147483647"), std::string::npos);
    // NaN compares false with both limits, so a plain "too small or too large" test would let it
    // through. It has to be refused with the same range message as other values.
    EXPECT_NE(Parse({"--frame-time", "nan"}).message.find("from 0.0001 to 0.333"), std::string::npos);
}

// A tap reads frame:x,y with an optional hold, a drag frame:x,y:x,y:move with an optional hold. So
// "60:270,300:270,480:20" starts at frame 60, moves for 20 frames and holds for the default 1,
// while "90:1,2:3,4:5:6" moves for 5 and holds for 6.
TEST(Options, TapsAndDragsBecomeGestures) {
    const auto r = Parse({"--tap", "40:270,400", "--tap", "50:10.5,20:30", "--drag", "60:270,300:270,480:20",
                          "--drag", "90:1,2:3,4:5:6"});
    ASSERT_TRUE(r.options) << r.message;
    const auto& g = r.options->gestures;
    ASSERT_EQ(g.size(), 4u);
    EXPECT_EQ(g[0].frame, 40);
    EXPECT_EQ(g[0].holdFrames, 1);
    EXPECT_EQ(g[0].moveFrames, 0);
    // A tap is stored as a gesture that does not move, so its end point equals its start: y is 400
    // in both.
    EXPECT_FLOAT_EQ(g[0].toY, 400);
    EXPECT_FLOAT_EQ(g[1].fromX, 10.5f);
    EXPECT_EQ(g[1].holdFrames, 30);
    EXPECT_FLOAT_EQ(g[2].toY, 480);
    EXPECT_EQ(g[2].moveFrames, 20);
    EXPECT_EQ(g[2].holdFrames, 1);
    EXPECT_EQ(g[3].holdFrames, 6);
}

// Builds a small tree on disk: an assets folder with the one scene file the default options need,
// and a plain file to offer where a folder is expected.
class OptionPaths : public ::testing::Test {
protected:
    void SetUp() override {
        root = std::filesystem::temp_directory_path() / ("shieldrun-paths-" + std::to_string(::getpid()));
        std::filesystem::remove_all(root);
        std::filesystem::create_directories(root / "assets" / "scenes");
        std::ofstream(root / "assets" / "scenes" / "game.json") << "{}";
        std::ofstream(root / "a-file") << "x";
    }
    void TearDown() override { std::filesystem::remove_all(root); }
    // Returns what CheckPaths says, empty for good paths. If the line does not even parse, the
    // expectation has already failed the test and the empty string only lets it go on.
    std::string Check(std::vector<const char*> args) {
        auto r = Parse(std::move(args));
        EXPECT_TRUE(r.options) << r.message;
        return r.options ? CheckPaths(*r.options) : "";
    }
    std::filesystem::path root;
};

TEST_F(OptionPaths, FilesAndFoldersThatCannotServeNameTheirOption) {
    // The argument lists hold bare pointers from c_str(), so these strings need names and must
    // live until the end of the test.
    const std::string assets = (root / "assets").string(), file = (root / "a-file").string();
    // No folder can be made at the first path, because its parent is a plain file. The second
    // lacks two levels, so creating it means creating its parent too.
    const std::string under = (root / "a-file" / "saves").string(),
                      fresh = (root / "saves" / "deep").string();
    const std::string rootText = root.string();
    EXPECT_EQ(Check({"--assets", assets.c_str(), "--data-dir", fresh.c_str()}), "");
    EXPECT_TRUE(std::filesystem::is_directory(fresh)) << "the data folder is created";
    // In order: a scene that does not exist, an existing folder without the scene inside, a plain
    // file as the assets folder, a plain file as the data folder, and a data folder below a plain
    // file.
    struct Case {
        std::vector<const char*> args;
        const char* mentions;
    } cases[] = {
        {{"--assets", assets.c_str(), "--scene", "missing.json"}, "--scene"},
        {{"--assets", rootText.c_str()}, "--assets"},
        {{"--assets", file.c_str()}, "--assets"},
        {{"--assets", assets.c_str(), "--data-dir", file.c_str()}, "--data-dir"},
        {{"--assets", assets.c_str(), "--data-dir", under.c_str()}, "--data-dir"},
    };
    for (const auto& c : cases) {
        const std::string message = Check(c.args);
        // The message must begin with the option's name, not just contain it somewhere.
        EXPECT_EQ(message.rfind(c.mentions, 0), 0u) << message;
    }
}

} // namespace
