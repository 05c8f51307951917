#ifndef VORK_BENCH_ALLOCATION_COUNTER_H
#define VORK_BENCH_ALLOCATION_COUNTER_H

#include <cstdint>

// Heap allocations through operator new since the program started (this binary
// replaces the global operator new to count them).
std::uint64_t allocationCount();

#endif
