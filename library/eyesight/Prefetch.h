#pragma once
// A cache hint for the cone loops that write records a job thread wrote last: the line is asked
// for a few records ahead, so that the wait for it overlaps the work on the previous ones. A hint
// only: it changes no value and is safe on any address. Any thread.

namespace TazuLabs::EyeSight::detail {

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
