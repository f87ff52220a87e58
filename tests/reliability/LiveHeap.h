#pragma once

#include <cstddef>

namespace zoven::testing {

/// Blocks allocated through global operator new and not yet deleted.
long LiveHeapBlocks();
/// Bytes asked for in those blocks.
long LiveHeapBytes();
/// False where the counts cannot see the library's heap (a Windows DLL keeps
/// its own operator new); the counts are then zero.
bool LiveHeapCounted();

}  // namespace zoven::testing
