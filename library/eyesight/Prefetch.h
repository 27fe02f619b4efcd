#pragma once
// Cache hints for the cone loops, whose data a job thread often wrote last: the loads start a few
// cones ahead so that the wait for one line overlaps the work on the previous cones. Hints only:
// they change no value and are safe on any address. Any thread.
#include <cstddef>

namespace TazuLabs::EyeSight::detail {

// Every cache line of [begin, begin + bytes), for reading.
inline void PrefetchLines(const void* begin, std::size_t bytes) {
    constexpr std::size_t Line = 64;
    const auto* p = static_cast<const char*>(begin);
    for (std::size_t offset = 0; offset < bytes; offset += Line)
        __builtin_prefetch(p + offset);
}

// The line of `p`, for writing: it arrives owned, so the store that follows does not first ask the
// other cores to drop their copies. Written out as the instruction: the compiler emits a read hint
// for the builtin unless the whole build targets processors that have it (those without it, back
// to the first 64-bit ones, run it as a no-op).
inline void PrefetchForWrite(const void* p) {
#if defined(__x86_64__)
    asm volatile("prefetchw %0" : : "m"(*static_cast<const char*>(p)));
#else
    __builtin_prefetch(p, 1);
#endif
}

} // namespace TazuLabs::EyeSight::detail
