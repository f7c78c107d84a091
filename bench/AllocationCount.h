#pragma once
// Counts every allocation made through operator new in the benchmark
// program, on any thread, so a benchmark can report allocations per iteration.
#include <cstdint>

namespace brevanto::bench {

std::uint64_t allocationCount();
// The same, made on the calling thread only.
std::uint64_t threadAllocationCount();

}  // namespace brevanto::bench
