#pragma once
// Counts the allocations this test program makes through operator new (the program replaces the global
// operators), so a test can check that a piece of code allocates nothing. Frame thread only.
#include <cstddef>

namespace test_support {
std::size_t AllocationCount();
}
