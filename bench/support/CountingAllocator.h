#pragma once
// Counts every heap allocation of the benchmark program (global operator new is replaced in
// CountingAllocator.cpp). Thread-safe.
#include <cstdint>

namespace bench {
std::uint64_t AllocationCount();

// Heap allocations made while fn() runs once.
template <class F> long long AllocationsDuring(F&& fn) {
    const std::uint64_t before = AllocationCount();
    fn();
    return static_cast<long long>(AllocationCount() - before);
}
} // namespace bench
