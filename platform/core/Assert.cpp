#include "platform/core/Assert.h"

#include <cstdio>
#include <cstdlib>

namespace engine::detail {

void AssertFailed(const char* condition, const char* message, const char* file, int line) {
    // Straight to stderr: the log may be the thing that is broken, and the process ends here.
    std::fprintf(stderr, "Assertion failed: %s\n  %s\n  at %s:%d\n", message, condition, file, line);
    std::fflush(stderr);
    std::abort();
}

} // namespace engine::detail
