#pragma once
// The benchmark program replaces the global operator new with one that counts every allocation.
namespace bench_support {
// Allocations through operator new since the program started (all threads).
long long AllocationCount();
}  // namespace bench_support
