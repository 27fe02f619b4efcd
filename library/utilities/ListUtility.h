#pragma once
// ListUtility: walks of an indexable list (anything with size() and operator[]) in a chosen order and
// range, timed walks spread over a tween sequence, a random element and an in-place shuffle.
// Stateless; frame thread only (engine random and tweens).
//
// Callbacks take (item) or (item, index). The list is read live by index at every visit; the item
// is passed as the list's own element, so a callback that removes its element must copy what it
// still needs first (take the item by value). The range forms do not check their range: every index
// visited must lie inside the list.
#include <chrono>
#include <cstdint>
#include <functional>
#include <iterator>
#include <random>
#include <type_traits>
#include <utility>

#include "platform/core/Random.h"
#include "platform/tween/Tween.h"

struct ListUtility {
    // ---- immediate walks ----
    template <class List, class F> static void Iterate(List& list, F&& callback) {
        Iterate(list, 0, Count(list), std::forward<F>(callback));
    }
    // Indices startIndex .. startIndex + count - 1 (bound fixed at the call).
    template <class List, class F> static void Iterate(List& list, int startIndex, int count, F&& callback) {
        const int end = startIndex + count;
        IterateBase(list, startIndex, count, 1, Indexed(list, std::forward<F>(callback)),
                    [end](int i) { return i < end; });
    }
    template <class List, class F> static void IterateBack(List& list, F&& callback) {
        const int count = Count(list);
        IterateBack(list, count - 1, count, std::forward<F>(callback));
    }
    // Indices startIndex, startIndex - 1, ..., startIndex - count + 1 (bound fixed at the call).
    template <class List, class F>
    static void IterateBack(List& list, int startIndex, int count, F&& callback) {
        const int last = startIndex - count + 1;
        IterateBase(list, startIndex, count, -1, Indexed(list, std::forward<F>(callback)),
                    [last](int i) { return i >= last; });
    }
    // The common walk: nothing for an empty list; otherwise i = startIndex, step by `step` while
    // comparer(i) holds. `count` is only used by the callers' predicates. An empty callback is skipped.
    template <class List, class F, class C>
    static void IterateBase(List& list, int startIndex, int /*count*/, int step, F&& callback, C&& comparer) {
        if (Count(list) <= 0) return;
        for (int i = startIndex; comparer(i); i += step) {
            auto&& item = list[static_cast<std::size_t>(i)];
            if (IsPresent(callback)) callback(item, i);
        }
    }

    // ---- timed walks (one tween sequence on the current scene's default clock) ----
    // The first element `delay` seconds after the call, each next one `interval` seconds later;
    // completion in the same update as the last element. Elements are read when the call is made.
    template <class List, class F>
    static void IterateWithInterval(List& list, float interval, F&& iterationCallback,
                                    std::function<void()> completeCallBack = {}, float delay = 0) {
        const int count = Count(list);
        IterateWithIntervalBase(list, interval, Indexed(list, std::forward<F>(iterationCallback)),
                                std::move(completeCallBack), delay, 0, 1, count - 1,
                                [&list](int i) { return i < Count(list); });
    }
    template <class List, class F>
    static void IterateWithIntervalBack(List& list, float interval, F&& iterationCallback,
                                        std::function<void()> completeCallBack = {}, float delay = 0) {
        IterateWithIntervalBase(list, interval, Indexed(list, std::forward<F>(iterationCallback)),
                                std::move(completeCallBack), delay, Count(list) - 1, -1, 0,
                                [](int i) { return i >= 0; });
    }
    template <class List, class F, class C>
    static void IterateWithIntervalBase(List& list, float interval, F&& iterationCallback,
                                        std::function<void()> completeCallBack, float delay, int startIndex,
                                        int step, int lastIndex, C&& comparer,
                                        engine::TweenManager* tweens = nullptr) {
        engine::TweenManager& manager = tweens ? *tweens : engine::TweenManager::Current();
        engine::Sequence sequence = manager.CreateSequence();
        if (delay > 0) sequence.AppendInterval(delay);
        using Item = std::decay_t<decltype(list[0])>;
        auto shared = std::make_shared<std::decay_t<F>>(std::forward<F>(iterationCallback));
        for (int i = startIndex; comparer(i); i += step) {
            Item item = list[static_cast<std::size_t>(i)]; // captured now, delivered later
            sequence.AppendCallback([shared, item, i]() mutable { (*shared)(item, i); });
            if (interval > 0 && i != lastIndex) sequence.AppendInterval(interval);
        }
        if (completeCallBack) sequence.OnComplete(std::move(completeCallBack));
    }

    // ---- random ----
    // list[r], r in [0, count) from the engine random.
    template <class List> static auto& GetRandomValue(List& list) {
        return list[static_cast<std::size_t>(engine::Random::Range(0, Count(list)))];
    }
    // Fisher-Yates from the end with the class's own clock-seeded generator.
    template <class List> static void Shuffle(List& list) {
        int n = Count(list);
        while (n > 1) {
            const int k = Next(n);
            n -= 1;
            auto oldK = list[static_cast<std::size_t>(k)];
            list[static_cast<std::size_t>(k)] = list[static_cast<std::size_t>(n)];
            list[static_cast<std::size_t>(n)] = std::move(oldK);
        }
    }

    // Uniform in [0, n) from the class's generator (seeded from the clock on first use).
    static int Next(int n) {
        static std::mt19937 generator(
            static_cast<std::uint32_t>(std::chrono::high_resolution_clock::now().time_since_epoch().count()));
        return std::uniform_int_distribution<int>(0, n - 1)(generator);
    }

    template <class List> static int Count(const List& list) { return static_cast<int>(std::size(list)); }

private:
    template <class F> static bool IsPresent(const F& f) {
        if constexpr (std::is_constructible_v<bool, const F&>)
            return static_cast<bool>(f);
        else
            return true;
    }
    // Wraps an element-only callback into an indexed one.
    template <class List, class F> static auto Indexed(List& list, F&& callback) {
        using Item = decltype(list[0]);
        if constexpr (std::is_invocable_v<F&, Item, int>) {
            return std::forward<F>(callback);
        } else {
            return [cb = std::forward<F>(callback)](auto&& item, int) mutable { cb(item); };
        }
    }
};

struct ArrayExtensions {
    // Row by row: outer index over the rows, inner over each row's columns, both from 0 upward.
    // callback(item) or callback(item, row, column).
    template <class Grid, class F> static void IterateGrid(Grid& grid, F&& callback) {
        for (std::size_t r = 0; r < std::size(grid); ++r)
            for (std::size_t c = 0; c < std::size(grid[r]); ++c) {
                if constexpr (std::is_invocable_v<F&, decltype(grid[r][c]), int, int>)
                    callback(grid[r][c], static_cast<int>(r), static_cast<int>(c));
                else
                    callback(grid[r][c]);
            }
    }
};

struct EnumerableExtensions {
    // The element at a position drawn in [0, count) from the engine random (count walks the sequence).
    template <class Range> static auto GetRandomValue(const Range& range) {
        const auto count = static_cast<int>(std::distance(std::begin(range), std::end(range)));
        auto it = std::begin(range);
        std::advance(it, engine::Random::Range(0, count));
        return *it;
    }
};
