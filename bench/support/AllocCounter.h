#pragma once
// Heap allocations made so far by the whole process, counted by replacing the
// global operator new. A suite that links tesra_bench_alloc_counter and calls
// this gets the counting operators with it; suites that do not, keep the
// ordinary ones.

namespace benchsupport {

long long allocations();

} // namespace benchsupport
