// The benchmark program's operator new: malloc, counted on the calling
// thread while an AllocationCount is alive there.
#include "AllocationCounting.h"

#include <cstdlib>
#include <new>

namespace {

thread_local bool armed = false;
thread_local long counted = 0;

void* allocate(std::size_t size) {
    if (armed) ++counted;
    if (void* memory = std::malloc(size == 0 ? 1 : size)) return memory;
    throw std::bad_alloc();
}

}  // namespace

void* operator new(std::size_t size) { return allocate(size); }
void* operator new[](std::size_t size) { return allocate(size); }
void operator delete(void* memory) noexcept { std::free(memory); }
void operator delete[](void* memory) noexcept { std::free(memory); }
void operator delete(void* memory, std::size_t) noexcept { std::free(memory); }
void operator delete[](void* memory, std::size_t) noexcept { std::free(memory); }

namespace brevanto::bench {

AllocationCount::AllocationCount() {
    counted = 0;
    armed = true;
}

AllocationCount::~AllocationCount() { armed = false; }

long AllocationCount::count() const { return counted; }

}  // namespace brevanto::bench
