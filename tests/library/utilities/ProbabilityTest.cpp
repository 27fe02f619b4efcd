/*
 * Checks weighted random choice over value and weight pairs. A small builder fills a table, and
 * fixed draws are then passed in, so most picks are tested without randomness. Pair order matters
 * throughout: picking subtracts weights in that order, and adding or blending two tables matches
 * pairs by position rather than by value.
 */
#include <gtest/gtest.h>

#include "library/utilities/Probability.h"

using TazuLabs::Probability::ProbabilityHelper;
using TazuLabs::Probability::ProbabilityPair;
using TazuLabs::Probability::ProbabilityValidator;

namespace {

// Pairs are added in list order and duplicates are kept, which the lookup test relies on.
ProbabilityHelper<int> Table(std::initializer_list<std::pair<int, float>> pairs) {
    ProbabilityHelper<int> h;
    for (auto [v, w] : pairs)
        h.AddProbability(v, w);
    return h;
}

TEST(Probability, CumulativeSubtractionPicksByWeight) {
    const auto h = Table({{1, 0.3f}, {2, 0.5f}, {3, 0.2f}});
    struct Row {
        float draw;
        int expected;
    };
    // The weights form the bands 0 to 0.3, 0.3 to 0.8 and 0.8 to 1. For 0.79, taking off 0.3
    // leaves 0.49, which is below 0.5, so value 2 is picked. The draws keep 0.01 away from inner
    // edges because 0.3 and 0.2 are not exact floats.
    const Row rows[] = {{0, 1}, {0.29f, 1}, {0.31f, 2}, {0.79f, 2}, {0.81f, 3}, {0.99f, 3}};
    for (const auto& r : rows)
        EXPECT_EQ(h.GetValueByProbability(r.draw), r.expected) << r.draw;
    // Exactly representable weights pin the boundaries: a draw equal to Sum matches nothing.
    const auto exact = Table({{1, 0.25f}, {2, 0.5f}, {3, 0.25f}});
    // A band owns its lower edge but not its upper one: 0.25 already picks 2. A draw of 1.0 passes
    // every band and yields the default int, 0.
    const Row edges[] = {{0.25f, 2}, {0.75f, 3}, {1.0f, 0}};
    for (const auto& r : edges)
        EXPECT_EQ(exact.GetValueByProbability(r.draw), r.expected) << r.draw;
    EXPECT_FLOAT_EQ(exact.Sum(), 1.0f);
}

TEST(Probability, EmptyOrZeroWeightsGiveTheDefault) {
    EXPECT_EQ(Table({}).GetRandomValue(), 0);
    const auto zeros = Table({{5, 0}, {6, 0}});
    EXPECT_FALSE(zeros.HasAnyProbability());
    EXPECT_EQ(zeros.GetRandomValue(), 0);
    // A zero weight has an empty band, so even a draw of 0 moves past value 5.
    const auto skip = Table({{5, 0}, {6, 1}});
    engine::Random::InitState(3);
    for (int i = 0; i < 20; ++i)
        EXPECT_NE(skip.GetValueByProbability(engine::Random::Range(0.0f, 0.999f)), 5);
}

TEST(Probability, LerpAndAddMatchPairsByPosition) {
    const auto a = Table({{1, 1}, {2, 4}});
    const auto b = Table({{9, 3}, {8, -6}});
    // Weights add by position and the values come from the left table: 1 + 3 gives 4, and 4 - 6
    // would give -2.
    const auto sum = a + b;
    EXPECT_FLOAT_EQ(sum.GetProbability(1), 4);
    EXPECT_FLOAT_EQ(sum.GetProbability(2), 0); // clamped at 0
    // The blend factor is limited to 1, so 2 gives the same table as 1.
    const auto l2 = ProbabilityHelper<int>::Lerp(a, b, 2);
    const auto l1 = ProbabilityHelper<int>::Lerp(a, b, 1);
    EXPECT_FLOAT_EQ(l2.GetProbability(1), l1.GetProbability(1));
    EXPECT_FLOAT_EQ(l1.GetProbability(1), 3); // b's weight, a's value
    // Blending, unlike adding, does not raise negative weights to 0: halfway between 4 and -6 is
    // -1.
    EXPECT_FLOAT_EQ(ProbabilityHelper<int>::Lerp(a, b, 0.5f).GetProbability(2), -1);
    EXPECT_THROW(ProbabilityHelper<int>::Lerp(a, Table({{1, 1}}), 0.5f), std::out_of_range);
}

TEST(Probability, LookupsAndPairs) {
    auto h = Table({{1, 1}, {1, 2}});
    h.SetProbability(1, 5); // the first pair with the value
    EXPECT_FLOAT_EQ(h.GetProbability(1), 5);
    EXPECT_TRUE(h.HasProbabilityForValue(1));
    EXPECT_FALSE(h.HasProbabilityForValue(2));
    EXPECT_THROW(h.GetProbability(2), std::out_of_range);
    EXPECT_THROW(h.SetProbability(2, 1), std::out_of_range);
    int visits = 0;
    h.Iterate([&](const ProbabilityPair<int>& p, int i) { visits += i + static_cast<int>(p.Probability()); });
    // The weights are 5 and 2, since only the first duplicate was changed, and the indices 0 and 1
    // add 1.
    EXPECT_EQ(visits, 5 + 2 + 1);
    EXPECT_EQ(ProbabilityPair<int>("x", 1, 2), ProbabilityPair<int>("y", 1, 2)); // name ignored
    EXPECT_NE(ProbabilityPair<int>("x", 1, 2), ProbabilityPair<int>("x", 1, 3));
    // Pairs that compare equal must hash equally, so the name has to stay out of the hash too.
    EXPECT_EQ(ProbabilityPair<int>("x", 1, 2).Hash(), ProbabilityPair<int>("y", 1, 2).Hash());
    EXPECT_TRUE(ProbabilityValidator::IsValidProbability(0));
    EXPECT_FALSE(ProbabilityValidator::IsValidProbability(-0.1f));
}

} // namespace
