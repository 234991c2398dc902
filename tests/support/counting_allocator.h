#pragma once

// Replaces the test program's global allocation functions with counting ones, for tests
// that show per-step code allocates nothing. Include it from exactly one source file of a
// test program: the replacements are definitions.

#include <atomic>
#include <cstddef>
#include <cstdlib>
#include <new>

namespace velmora::testkit {
inline std::atomic<std::size_t> gAllocations{0};
}  // namespace velmora::testkit

namespace {
void* countedAllocation(std::size_t size) {
    velmora::testkit::gAllocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
    throw std::bad_alloc();
}
}  // namespace

void* operator new(std::size_t size) { return countedAllocation(size); }
void* operator new[](std::size_t size) { return countedAllocation(size); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
