/*
 * Checks how a text tween turns one string into another. The plain tests call RevealText at a
 * fixed progress through Reveal, which passes a counter as the number source so that scrambled
 * output is repeatable. The last test runs a whole tween through the manager.
 */
#include "TweenFixture.h"

using engine::detail::RevealText;
using engine::detail::TextOptions;

namespace {
// Returns 0, 1, 2 and so on. The state must point to a 32-bit counter that outlives the call.
std::uint32_t Counter(void* state) {
    return (*static_cast<std::uint32_t*>(state))++;
}
std::string Reveal(const std::string& from, const std::string& to, float p, TextOptions o = {}) {
    std::uint32_t n = 0;
    return RevealText(from, to, p, o, &Counter, &n);
}
} // namespace

TEST(TextTween, RevealReplacesTheOldTextProgressively) {
    struct Row {
        std::string from, to;
        float p;
        std::string expected;
    };
    // The new text overwrites the old from the left: 0.4 of "Hello" is two characters, so "He"
    // replaces "ab" and "cdefg" stays.
    const Row rows[] = {
        {"", "Hello", 0, ""},
        {"", "Hello", 0.4f, "He"},
        {"", "Hello", 1, "Hello"},
        {"abcdefg", "Hello", 0.4f, "Hecdefg"},
        {"ab", "Hello", 0.2f, "Hb"},
        {"", "<b>Hi</b> you", 0.2f, "<b>H</b>"}, // tags are copied whole, never counted
        {"", "<color=#f00>ok</color>", 1, "<color=#f00>ok</color>"},
        {"", "héllo", 0.4f, "hé"}, // UTF-8 characters are never cut
    };
    for (const auto& r : rows)
        EXPECT_EQ(Reveal(r.from, r.to, r.p), r.expected) << r.to << " at " << r.p;
}

TEST(TextTween, RichTextOffRevealsTagsAsCharacters) {
    TextOptions o;
    o.richText = false;
    EXPECT_EQ(Reveal("", "<b>x", 0.5f, o), "<b");
}

TEST(TextTween, ScrambleFillsTheUnrevealedPart) {
    TextOptions o;
    o.scramble = engine::ScrambleMode::Numerals;
    const std::string s = Reveal("old text", "Hello", 0.4f, o);
    // Scrambling gives the length of the new text, 5, and keeps nothing of the longer old one.
    ASSERT_EQ(s.size(), 5u);
    EXPECT_EQ(s.substr(0, 2), "He");
    for (char c : s.substr(2))
        EXPECT_TRUE(c >= '0' && c <= '9') << s;
    o.scramble = engine::ScrambleMode::Custom;
    o.scrambleChars = "*";
    // 0.34 of three visible characters is 1.02, so one is shown and two are filled.
    EXPECT_EQ(Reveal("", "<i>abc</i>", 0.34f, o), "<i>a**</i>");
}

using TextTweenRun = TweenFixture;

TEST_F(TextTweenRun, TextTweenAtCharactersPerSecond) {
    std::string text = "xx";
    tweens.ToText([&] { return text; }, [&](const std::string& s) { text = s; }, "abcd", 2)
        .SetSpeedBased() // 2 characters per second
        .SetEase(engine::Ease::Linear);
    // One character is revealed after 0.5 s, and the second "x" is still the old text. All four
    // take 2 s.
    Step(0.5f);
    EXPECT_EQ(text, "ax");
    Step(1.5f);
    EXPECT_EQ(text, "abcd");
}
