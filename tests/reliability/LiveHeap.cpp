// Global operator new and delete, replaced to keep count of the live heap:
// each block carries its size in a header in front of it. In a file of their
// own so that the compiler never inlines them into code that it then sees
// pairing new with free. The over-aligned forms are left to the standard
// library; they pair with each other and nothing here allocates with them.

#include "LiveHeap.h"

#include <atomic>
#include <cstddef>
#include <cstdlib>
#include <new>

#if defined(_WIN32)
// Each DLL keeps its own operator new, so blocks would cross unseen between
// the program's count and the library's, and a size header in front of the
// program's blocks would make the DLLs free them wrongly. Nothing is
// replaced here.
long zoven::testing::LiveHeapBlocks() { return 0; }
long zoven::testing::LiveHeapBytes() { return 0; }
bool zoven::testing::LiveHeapCounted() { return false; }
#else

namespace {

// Keeps the block behind it aligned as malloc's own blocks are.
constexpr std::size_t kHeader = alignof(std::max_align_t);

std::atomic<long> g_blocks{0};
std::atomic<long> g_bytes{0};

void* Allocate(std::size_t size) noexcept {
  void* raw = std::malloc(kHeader + size);
  if (raw == nullptr) {
    return nullptr;
  }
  *static_cast<std::size_t*>(raw) = size;
  g_blocks.fetch_add(1, std::memory_order_relaxed);
  g_bytes.fetch_add(static_cast<long>(size), std::memory_order_relaxed);
  return static_cast<char*>(raw) + kHeader;
}

void Release(void* p) noexcept {
  if (p == nullptr) {
    return;
  }
  void* raw = static_cast<char*>(p) - kHeader;
  g_blocks.fetch_sub(1, std::memory_order_relaxed);
  g_bytes.fetch_sub(static_cast<long>(*static_cast<std::size_t*>(raw)), std::memory_order_relaxed);
  std::free(raw);
}

void* AllocateOrThrow(std::size_t size) {
  if (void* p = Allocate(size)) {
    return p;
  }
  throw std::bad_alloc();
}

}  // namespace

long zoven::testing::LiveHeapBlocks() { return g_blocks.load(); }
long zoven::testing::LiveHeapBytes() { return g_bytes.load(); }
bool zoven::testing::LiveHeapCounted() { return true; }

void* operator new(std::size_t size) { return AllocateOrThrow(size); }
void* operator new[](std::size_t size) { return AllocateOrThrow(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return Allocate(size); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return Allocate(size); }
void operator delete(void* p) noexcept { Release(p); }
void operator delete[](void* p) noexcept { Release(p); }
void operator delete(void* p, std::size_t) noexcept { Release(p); }
void operator delete[](void* p, std::size_t) noexcept { Release(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { Release(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { Release(p); }

#endif
