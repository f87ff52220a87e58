#pragma once

namespace zoven::testing {

/// Heap allocations made through global operator new so far in this program.
long AllocationCount();

}  // namespace zoven::testing
