#pragma once

#include <cstddef>

namespace zoven::testing {

/// Blocks allocated through global operator new and not yet deleted.
long LiveHeapBlocks();
/// Bytes asked for in those blocks.
long LiveHeapBytes();

}  // namespace zoven::testing
