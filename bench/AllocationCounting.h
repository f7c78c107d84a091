#pragma once
// Counts the allocations (operator new) made on the calling thread while a
// counter is alive, for benchmarks that report allocations per operation.
// The benchmark program's operator new is replaced once, in
// AllocationCounting.cpp, by one that forwards to malloc and counts while armed.
namespace brevanto::bench {

class AllocationCount {
public:
    AllocationCount();
    ~AllocationCount();
    AllocationCount(const AllocationCount&) = delete;
    AllocationCount& operator=(const AllocationCount&) = delete;

    // Allocations on this thread since construction.
    long count() const;
};

}  // namespace brevanto::bench
