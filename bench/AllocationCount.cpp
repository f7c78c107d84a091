/*
 * Replaces every global operator new and delete form so each allocation is served by malloc or
 * aligned_alloc and counted twice: in a process-wide atomic total and in a tally kept by the
 * calling thread. allocationCount and threadAllocationCount read those totals, and callers take
 * the difference around the code they measure. Every delete form passes the memory to free, which
 * releases blocks from either allocator.
 */
#include "AllocationCount.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace {

std::atomic<std::uint64_t> allocations{0};
thread_local std::uint64_t threadAllocations = 0;

void* allocate(std::size_t size) {
    allocations.fetch_add(1, std::memory_order_relaxed);
    ++threadAllocations;
    // A zero-byte request asks malloc for one byte, so a successful new of size zero still returns
    // a non-null pointer.
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}

void* allocateAligned(std::size_t size, std::align_val_t alignment) {
    allocations.fetch_add(1, std::memory_order_relaxed);
    ++threadAllocations;
    const auto align = static_cast<std::size_t>(alignment);
    // aligned_alloc needs the size to be a multiple of the alignment, so 40 bytes at alignment 32
    // become (40 + 31) / 32 * 32 = 64.
    const std::size_t rounded = (size + align - 1) / align * align;
    if (void* p = std::aligned_alloc(align, rounded ? rounded : align)) return p;
    throw std::bad_alloc();
}

}  // namespace

void* operator new(std::size_t size) { return allocate(size); }
void* operator new[](std::size_t size) { return allocate(size); }
void* operator new(std::size_t size, std::align_val_t alignment) { return allocateAligned(size, alignment); }
void* operator new[](std::size_t size, std::align_val_t alignment) { return allocateAligned(size, alignment); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }

namespace brevanto::bench {

std::uint64_t allocationCount() { return allocations.load(std::memory_order_relaxed); }

std::uint64_t threadAllocationCount() { return threadAllocations; }

}  // namespace brevanto::bench
