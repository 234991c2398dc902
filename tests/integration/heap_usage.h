#pragma once

#include <cstddef>

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VELMORA_HEAP_USAGE_ASAN 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define VELMORA_HEAP_USAGE_ASAN 1
#endif

#if defined(VELMORA_HEAP_USAGE_ASAN)
// The sanitizer runtime's own count (GCC does not install the header that declares it).
extern "C" std::size_t __sanitizer_get_current_allocated_bytes();
#else
#include <malloc.h>
#endif

namespace velmora::integration {

// Bytes of heap the program holds in live allocations right now: the sanitizer
// allocator's count when it runs under AddressSanitizer (whose freed blocks wait in a
// quarantine and would make the resident size grow for nothing), else glibc's count of
// bytes in use.
inline std::size_t liveHeapBytes() {
#if defined(VELMORA_HEAP_USAGE_ASAN)
    return __sanitizer_get_current_allocated_bytes();
#else
    return mallinfo2().uordblks;
#endif
}

}  // namespace velmora::integration
