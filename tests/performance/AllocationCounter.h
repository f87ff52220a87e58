#pragma once

namespace zoven::testing {

/// Heap allocations made so far in this program: every call of the malloc
/// family and of operator new in any form, where AllocationsCountedFromMalloc()
/// holds; otherwise those of operator new only.
long AllocationCount();

/// True when the malloc family is counted too, not only operator new.
bool AllocationsCountedFromMalloc();

}  // namespace zoven::testing
