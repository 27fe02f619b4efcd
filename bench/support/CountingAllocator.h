#pragma once
// Counts every heap allocation of the benchmark program (global operator new is replaced in
// CountingAllocator.cpp). Thread-safe.
#include <cstdint>

namespace bench {
std::uint64_t AllocationCount();
}
