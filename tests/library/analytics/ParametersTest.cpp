/*
 * Pins down how the typed parameter bag behaves: separate maps for ints, floats, bools and
 * strings, Set that overwrites, Add that accumulates, and a combined object view that is built on
 * request. The JSON tests fix the exact stored text, read it back, and feed in damaged text. Key
 * order is checked throughout, because the stored text and the event lines depend on it.
 */
#include <gtest/gtest.h>

#include "library/analytics/AnalyticsParameters.h"

using namespace TazuLabs::Analytics;

namespace {

// Works for a map of any value type and returns the keys in iteration order, so the tests can
// compare order and not just content.
std::vector<std::string> Keys(const auto& map) {
    std::vector<std::string> out;
    for (const auto& [k, v] : map)
        out.push_back(k);
    return out;
}

TEST(AnalyticsParameters, TypedOperations) {
    AnalyticsParameters p;
    EXPECT_TRUE(p.IsEmpty());
    // Reading an absent key gives the zero value of its type and no error, so a caller needs
    // Contains to tell a missing entry from a stored zero.
    EXPECT_EQ(p.GetInt("x"), 0);
    EXPECT_EQ(p.GetFloat("x"), 0.0f);
    EXPECT_FALSE(p.GetBool("x"));
    EXPECT_EQ(p.GetString("x"), "");
    p.AddString("s", "abc");
    EXPECT_EQ(p.GetString("s"), "abc");
    p.AddString("s", "d");
    EXPECT_EQ(p.GetString("s"), "abcd");
    // Adding false still creates the entry, although GetBool answers the same as for a missing
    // key.
    p.AddBool("b", false);
    EXPECT_TRUE(p.Bools().Contains("b"));
    EXPECT_FALSE(p.GetBool("b"));
    p.AddBool("b", true);
    // Adding bools works as a logical or: once true, a later false does not take it back.
    p.AddBool("b", false);
    EXPECT_TRUE(p.GetBool("b"));
    p.AddInt("i", 2);
    p.AddInt("i", 3);
    EXPECT_EQ(p.GetInt("i"), 5);
    p.AddFloat("f", 0.5f);
    p.AddFloat("f", 0.25f);
    EXPECT_FLOAT_EQ(p.GetFloat("f"), 0.75f);
    EXPECT_FALSE(p.IsEmpty());
    p.Clear();
    EXPECT_TRUE(p.IsEmpty());
}

TEST(AnalyticsParameters, InsertionOrderSurvivesOverwriteButNotClear) {
    AnalyticsParameters p;
    p.SetInt("b", 1);
    p.SetInt("a", 2);
    // Overwriting keeps the key's first position, so "b" stays ahead of "a". After Clear the order
    // starts anew.
    p.SetInt("b", 3);
    EXPECT_EQ(Keys(p.Ints()), (std::vector<std::string>{"b", "a"}));
    EXPECT_EQ(p.GetInt("b"), 3);
    p.Clear();
    p.SetInt("a", 1);
    p.SetInt("b", 1);
    EXPECT_EQ(Keys(p.Ints()), (std::vector<std::string>{"a", "b"}));
}

TEST(AnalyticsParameters, ObjectViewLaterTypeWinsAndIsTheSameMap) {
    AnalyticsParameters p;
    p.SetInt("k", 1);
    p.SetFloat("f", 2.5f);
    // The same key now exists as an int and as a string. The view has one slot per key: "k" takes
    // its place from the int map, ahead of "f", and then gets the string's value.
    p.SetString("k", "text");
    const auto& view = p.ToObjectDictionary();
    ASSERT_NE(view.Find("k"), nullptr);
    EXPECT_EQ(std::get<std::string>(*view.Find("k")), "text");
    EXPECT_EQ(Keys(view), (std::vector<std::string>{"k", "f"}));
    p.SetBool("late", true);
    EXPECT_EQ(view.Find("late"), nullptr);
    // This call does more than compare addresses: it refreshes the view in place, and the next
    // line relies on that to find "late".
    EXPECT_EQ(&p.ToObjectDictionary(), &view);
    EXPECT_TRUE(std::get<bool>(*view.Find("late")));
    int seen = 0;
    p.IterateOverObjects([&](const std::string&, const AnalyticsObject&) { ++seen; });
    EXPECT_EQ(seen, 3);
    p.IterateOverInts(nullptr); // no callback: nothing happens
}

TEST(AnalyticsParameters, SetAndAddCopyEveryTypedEntry) {
    AnalyticsParameters a, b;
    a.SetInt("n", 1);
    a.SetString("s", "x");
    b.SetInt("n", 2);
    b.SetFloat("f", 1.5f);
    b.SetBool("t", true);
    b.SetString("s", "y");
    // Both start as copies of a, so the two ways of merging b are compared from the same state: n
    // becomes 2 with Set and 1 + 2 = 3 with Add.
    AnalyticsParameters set = a, add = a;
    set.Set(b);
    add.Add(b);
    EXPECT_EQ(set.GetInt("n"), 2);
    EXPECT_EQ(set.GetString("s"), "y");
    EXPECT_EQ(add.GetInt("n"), 3);
    EXPECT_EQ(add.GetString("s"), "xy");
    // Keys that a lacks are created by Add with b's value.
    EXPECT_FLOAT_EQ(add.GetFloat("f"), 1.5f);
    EXPECT_TRUE(add.GetBool("t"));
    EXPECT_TRUE(add.Objects().empty());
}

TEST(AnalyticsParametersJson, ExactTextAndRoundTrip) {
    AnalyticsParameters empty;
    EXPECT_EQ(empty.ToJson(), R"({"_ints":{"_keys":[],"_values":[]},"_floats":{"_keys":[],"_values":[]},)"
                              R"("_bools":{"_keys":[],"_values":[]},"_strings":{"_keys":[],"_values":[]}})");
    AnalyticsParameters p;
    p.SetInt("SessionDuration", 61);
    p.SetInt("LevelsCompleted", -2);
    // Two float cases: a whole number keeps its ".0" in the text, and 0.1f is written as 0.1
    // without the digits a conversion to double would show.
    p.SetFloat("SessionPlaytime", 61.0f);
    p.SetFloat("Ratio", 0.1f);
    p.SetBool("On", true);
    p.SetString("Name", "a \"quoted\" name");
    const std::string json = p.ToJson();
    EXPECT_EQ(json, R"({"_ints":{"_keys":["SessionDuration","LevelsCompleted"],"_values":[61,-2]},)"
                    R"("_floats":{"_keys":["SessionPlaytime","Ratio"],"_values":[61.0,0.1]},)"
                    R"("_bools":{"_keys":["On"],"_values":[true]},)"
                    R"("_strings":{"_keys":["Name"],"_values":["a \"quoted\" name"]}})");
    p.ToObjectDictionary();
    AnalyticsParameters back;
    std::string problem;
    ASSERT_TRUE(AnalyticsParameters::FromJson(json, back, problem)) << problem;
    EXPECT_EQ(back.Ints(), p.Ints());
    EXPECT_EQ(back.Floats(), p.Floats());
    EXPECT_EQ(back.Bools(), p.Bools());
    EXPECT_EQ(back.Strings(), p.Strings());
    EXPECT_TRUE(back.Objects().empty()); // until refreshed
    // Reads into the bag that is still full from above. The maps missing from the text end up
    // empty and do not count as an error.
    ASSERT_TRUE(
        AnalyticsParameters::FromJson(R"({"_bools":{"_keys":["x"],"_values":[false]}})", back, problem));
    EXPECT_TRUE(back.Ints().empty());
    EXPECT_TRUE(back.Bools().Contains("x"));
}

// Damaged stored bags are reported, never thrown, and keep what can be read safely.
TEST(AnalyticsParametersJson, DamagedTextIsReadSafely) {
    struct Case {
        const char* text;
        // Good pairs survive next to bad ones. With two keys and one value the first pair is kept;
        // with 99999999999, which does not fit an int, "a" is dropped and "b" stays, so the count
        // is 1.
        int ints; // entries kept in the int map
        const char* problemFragment;
    } cases[] = {
        {"", 0, "not readable JSON"},
        {"{\"_ints\":", 0, "not readable JSON"},
        {"[1,2]", 0, "not a JSON object"},
        {R"({"_ints":{"_keys":["a","b"],"_values":[1]}})", 1, "_keys has 2 entries but _values has 1"},
        {R"({"_ints":{"_keys":["a"],"_values":[1.5]}})", 0, "value 0"},
        {R"({"_ints":{"_keys":["a","b"],"_values":[99999999999,2]}})", 1, "value 0"},
        {R"({"_ints":{"_keys":[7],"_values":[1]}})", 0, "key 0"},
        {R"({"_ints":"x"})", 0, "_ints: is not an object"},
        {R"({"_floats":{"_keys":["f"],"_values":[1e300]}})", 0, "_floats: value 0"},
        {R"({"_ints":{"_keys":["a"]}})", 0, "must both be arrays"},
    };
    for (const Case& c : cases) {
        AnalyticsParameters out;
        // An entry from before the call, to show that the bag is emptied even when reading fails.
        out.SetInt("stale", 1);
        std::string problem;
        EXPECT_FALSE(AnalyticsParameters::FromJson(c.text, out, problem)) << c.text;
        EXPECT_NE(problem.find(c.problemFragment), std::string::npos) << c.text << " -> " << problem;
        EXPECT_EQ(static_cast<int>(out.Ints().size()), c.ints) << c.text;
        EXPECT_FALSE(out.Ints().Contains("stale"));
    }
}

} // namespace
