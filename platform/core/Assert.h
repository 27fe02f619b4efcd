#pragma once
// SR_ASSERT(condition, message): a check for programmer errors (a broken contract of the caller: a
// dead handle dereferenced, a query during a physics step, a service asked for before it exists).
// When it fails it prints the condition, the message and the place, then aborts. It is compiled in
// when the build option SR_ASSERTS is on (the default for Debug and sanitizer builds) and compiles to
// nothing otherwise, so the condition must have no side effect. Runtime faults (bad content, a
// damaged save) are not programmer errors: log them and return a safe value instead.
//
// SR_ASSERTS_ENABLED is true when assertions are compiled in (tests of asserted contracts check it).
namespace engine::detail {
[[noreturn]] void AssertFailed(const char* condition, const char* message, const char* file, int line);
} // namespace engine::detail

#if defined(SR_ASSERTS) && SR_ASSERTS
#define SR_ASSERTS_ENABLED 1
#define SR_ASSERT(condition, message)                                                                        \
    ((condition) ? static_cast<void>(0)                                                                      \
                 : ::engine::detail::AssertFailed(#condition, message, __FILE__, __LINE__))
#else
#define SR_ASSERTS_ENABLED 0
#define SR_ASSERT(condition, message) static_cast<void>(sizeof((condition) ? 1 : 0))
#endif
