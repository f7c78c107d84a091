#pragma once
// Counts every allocation made through operator new in the benchmark
// program, on any thread, so a benchmark can report allocations per iteration.
#include <cstdint>

namespace brevanto::bench {

std::uint64_t allocationCount();

}  // namespace brevanto::bench
