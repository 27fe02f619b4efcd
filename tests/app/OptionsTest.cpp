#include <gtest/gtest.h>

#include "app/Options.h"

namespace {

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
    const auto d = Parse({"--headless"});
    ASSERT_TRUE(d.options);
    EXPECT_EQ(d.options->frames, 600);
    EXPECT_FALSE(d.options->seed);
}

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
    };
    for (const auto& c : cases) {
        const auto r = Parse(c.args);
        EXPECT_FALSE(r.options) << c.mentions;
        EXPECT_EQ(r.exitCode, 2) << c.mentions;
        EXPECT_NE(r.message.find(c.mentions), std::string::npos) << r.message;
    }
}

} // namespace
