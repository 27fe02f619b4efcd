/*
 * Exercises index walks over vectors, a grid walk, random picks, shuffling and walks spread over
 * time. The untimed tests call a helper directly and compare the indices or values its callback
 * received. The timed ones use a fixture that makes its scene current, so that a walk's tween
 * sequence lands there, and then steps that scene's tween manager by hand. Their callbacks append
 * to a shared log, which is compared as a whole to pin both order and time.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <list>
#include <numeric>
#include <string>
#include <vector>

#include "library/utilities/ListUtility.h"
#include "platform/scene/Scene.h"
#include "platform/support/SceneWith.h"
#include "platform/tween/Tween.h"

namespace {

// Keeps only the index argument and drops the element, so the result shows the order of the walk
// whatever the list holds.
std::vector<int> Visited(std::vector<int>& list, auto walk) {
    std::vector<int> out;
    walk(list, [&](int, int index) { out.push_back(index); });
    return out;
}

TEST(ListUtility, RangeWalksVisitTheirIndices) {
    std::vector<int> ten(10);
    std::iota(ten.begin(), ten.end(), 0);
    std::vector<int> empty;
    struct Row {
        const char* name;
        std::vector<int>* list;
        // Each lambda has a type of its own; std::function gives them a common one so that they
        // fit in one table.
        std::function<void(std::vector<int>&, std::function<void(int, int)>)> walk;
        std::vector<int> expected;
    };
    // The two numbers are a start index and a count, not an end index: 5 and 3 visit 5, 6, 7
    // forward, while 7 and 3 visit 7, 6, 5 backward.
    const Row rows[] = {
        {"forward range", &ten, [](auto& l, auto cb) { ListUtility::Iterate(l, 5, 3, cb); }, {5, 6, 7}},
        {"back range", &ten, [](auto& l, auto cb) { ListUtility::IterateBack(l, 7, 3, cb); }, {7, 6, 5}},
        {"upper half back",
         &ten,
         [](auto& l, auto cb) { ListUtility::IterateBack(l, 9, 5, cb); },
         {9, 8, 7, 6, 5}},
        {"count 0", &ten, [](auto& l, auto cb) { ListUtility::Iterate(l, 2, 0, cb); }, {}},
        {"whole back",
         &ten,
         [](auto& l, auto cb) { ListUtility::IterateBack(l, cb); },
         {9, 8, 7, 6, 5, 4, 3, 2, 1, 0}},
        {"empty", &empty, [](auto& l, auto cb) { ListUtility::Iterate(l, cb); }, {}},
        {"empty back", &empty, [](auto& l, auto cb) { ListUtility::IterateBack(l, cb); }, {}},
    };
    for (const auto& r : rows)
        EXPECT_EQ(Visited(*r.list, r.walk), r.expected) << r.name;
}

TEST(ListUtility, BackwardWalkToleratesRemovingTheVisitedElement) {
    std::vector<int> list(10);
    std::iota(list.begin(), list.end(), 0);
    // Erasing at the visited position shifts only the elements behind it, which a backward walk
    // has already seen. A forward walk would skip whatever slides into the gap. The item is taken
    // by value, so it stays valid while the erase moves elements about.
    ListUtility::IterateBack(list, [&](int item) {
        if (item % 2) std::erase(list, item);
    });
    EXPECT_EQ(list, (std::vector<int>{0, 2, 4, 6, 8}));
}

TEST(ListUtility, ElementCallbacksAndEmptyIndexedCallback) {
    std::vector<std::string> names{"a", "b"};
    std::string joined;
    ListUtility::Iterate(names, [&](const std::string& s) { joined += s; });
    EXPECT_EQ(joined, "ab");
    // Invoking an empty std::function throws std::bad_function_call, so the walk has to test the
    // callback before using it.
    ListUtility::Iterate(names, std::function<void(std::string&, int)>{}); // skipped, no crash
    int predicateCalls = 0;
    std::vector<int> empty;
    // The predicate counts its own calls and then returns false through the comma operator, so
    // even one consultation would show in the counter.
    ListUtility::IterateBase(
        empty, 0, 0, 1, [](int, int) {}, [&](int) { return ++predicateCalls, false; });
    EXPECT_EQ(predicateCalls, 0); // an empty list never consults the predicate
}

TEST(ListUtility, GridAndRandomValue) {
    std::vector<std::vector<int>> grid{{1, 2}, {3, 4}};
    std::string order;
    // Each group reads value, row, column: "201" is value 2 at row 0, column 1. The order is row
    // by row.
    ArrayExtensions::IterateGrid(grid, [&](int v, int r, int c) {
        order += std::to_string(v) + std::to_string(r) + std::to_string(c) + " ";
    });
    EXPECT_EQ(order, "100 201 310 411 ");
    // A fixed seed makes the 20 rounds repeatable. The bounds include both end elements, and the
    // std::list pick covers a sequence that has no access by index.
    engine::Random::InitState(7);
    std::vector<int> list{4, 5, 6};
    for (int i = 0; i < 20; ++i) {
        const int v = ListUtility::GetRandomValue(list);
        EXPECT_TRUE(v >= 4 && v <= 6);
        const std::list<int> seq{1, 2, 3};
        const int e = EnumerableExtensions::GetRandomValue(seq);
        EXPECT_TRUE(e >= 1 && e <= 3);
    }
}

TEST(ListUtility, ShuffleKeepsElementsAndLeavesTinyListsAlone) {
    std::vector<int> list(50);
    std::iota(list.begin(), list.end(), 0);
    ListUtility::Shuffle(list);
    // Sorting a copy leaves the shuffled order in place for the inequality check below. The sorted
    // copy matching 0 to 49 shows that no element was lost or doubled.
    std::vector<int> sorted = list;
    std::sort(sorted.begin(), sorted.end());
    std::vector<int> expected(50);
    std::iota(expected.begin(), expected.end(), 0);
    EXPECT_EQ(sorted, expected);
    EXPECT_NE(list, expected); // 1 in 50! to fail
    std::vector<int> one{9}, none;
    ListUtility::Shuffle(one);
    ListUtility::Shuffle(none);
    EXPECT_EQ(one, std::vector<int>{9});
}

// Timed walks run as a tween sequence of the current scene.
class TimedWalk : public ::testing::Test {
protected:
    // Must happen before a timed walk is created, because the walk attaches to the current scene.
    // TearDown clears the pointer while the scene member still exists.
    void SetUp() override { engine::Scene::SetCurrent(&scene); }
    void TearDown() override { engine::Scene::SetCurrent(nullptr); }
    // The clock advances before the update, so a callback logs the time at the end of its step. A
    // step of 0.125 is exact in binary, so the sums do not drift and the logged times can be
    // compared as text.
    void Run(int frames) {
        for (int i = 0; i < frames; ++i) {
            now += 0.125f;
            engine::TweenManager::Of(scene).Update(0.125f, 0.125f);
        }
    }
    SceneWith<engine::TweenManager> scene;
    float now = 0;
    std::vector<std::string> log;
};

TEST_F(TimedWalk, DelayThenIntervalsAndCompletionWithTheLast) {
    std::vector<std::string> list{"a", "b", "c"};
    // With a delay of 1.0 and an interval of 0.5, the elements fall on steps 8, 12 and 16.
    // Completion shares step 16 with the last element instead of waiting another interval. The 20
    // steps leave four spare ones in which a surplus call would show.
    ListUtility::IterateWithInterval(
        list, 0.5f,
        [&](const std::string& s, int i) {
            log.push_back(s + std::to_string(i) + "@" + std::to_string(now));
        },
        [&] { log.push_back("done@" + std::to_string(now)); }, 1.0f);
    list[0] = "changed"; // elements are read when the walk is built
    Run(20);
    const std::vector<std::string> expected{"a0@1.000000", "b1@1.500000", "c2@2.000000", "done@2.000000"};
    EXPECT_EQ(log, expected);
}

TEST_F(TimedWalk, BackwardWithoutDelayAndEmptyList) {
    std::vector<int> list{1, 2, 3};
    ListUtility::IterateWithIntervalBack(list, 0, [&](int v) { log.push_back(std::to_string(v)); });
    std::vector<int> empty;
    // Even with no elements the completion callback runs, and only after the delay: the clock is
    // at 0.125 after the first step and reaches 0.25 with the second.
    ListUtility::IterateWithInterval(
        empty, 0.5f, [](int) {}, [&] { log.push_back("empty done"); }, 0.25f);
    Run(1);
    EXPECT_EQ(log, (std::vector<std::string>{"3", "2", "1"})); // all at once when the timeline starts
    Run(1);
    EXPECT_EQ(log.back(), "empty done");
}

} // namespace
