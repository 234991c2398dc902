#pragma once

#include <cstddef>
#include <cstdint>
#include <fstream>
#include <malloc.h>
#include <unistd.h>

#if defined(__SANITIZE_ADDRESS__)
#define VELMORA_BENCH_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VELMORA_BENCH_ASAN 1
#endif
#endif
#ifndef VELMORA_BENCH_ASAN
#define VELMORA_BENCH_ASAN 0
#endif
#if VELMORA_BENCH_ASAN
// The sanitizer runtime's count of live allocated bytes (its allocator interface; declared
// here because not every compiler installs the interface's header).
extern "C" std::size_t __sanitizer_get_current_allocated_bytes();
#endif

// The memory a long run holds, for the benchmarks that check it stays flat.
namespace velmora::bench {

// Growth of the live heap a long replay may show between a tenth of the way in and its end:
// allocator rounding, nothing that grows with the run's length.
inline constexpr std::uint64_t kHeapSlackKiB = 1024;

// The bytes the program has allocated and not freed: the sanitizer's count in a sanitized
// build (its allocator replaces the C library's), the C library's otherwise.
inline std::uint64_t liveHeapKiB() {
#if VELMORA_BENCH_ASAN
    return __sanitizer_get_current_allocated_bytes() / 1024;
#else
    const struct mallinfo2 info = mallinfo2();
    return (static_cast<std::uint64_t>(info.uordblks) + info.hblkhd) / 1024;
#endif
}

// The resident set in KiB, from the kernel's account of this process; 0 where it cannot be
// read.
inline std::uint64_t residentKiB() {
    std::ifstream statm("/proc/self/statm");
    std::uint64_t pages = 0, resident = 0;
    if (!(statm >> pages >> resident)) return 0;
    const long pageSize = sysconf(_SC_PAGESIZE);
    return pageSize > 0 ? resident * static_cast<std::uint64_t>(pageSize) / 1024 : 0;
}

}  // namespace velmora::bench
