#pragma once

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

namespace test {

// Mesa and EGL keep a few allocations for the life of the process; what the
// GL stack allocates on this thread while one of these lives is not ours to
// report.
struct leak_check_pause {
#if defined(__SANITIZE_ADDRESS__)
    leak_check_pause() {
        __lsan_disable();
    }
    ~leak_check_pause() {
        __lsan_enable();
    }
#endif
};

} // namespace test
