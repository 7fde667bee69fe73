#include "pivot/block_pool.h"

#include <sys/mman.h>
#include <sys/resource.h>

#include <algorithm>
#include <cstdint>
#include <mutex>

namespace tabulon {
namespace block_pool {

namespace {

constexpr std::size_t kHugePage = std::size_t{2} << 20;
// Every pooled block counts at least one huge page of written bytes.
constexpr std::size_t kMaxBlocks = kPoolBytes / kHugePage;

struct Pooled {
  void* block;
  std::size_t written;
};

// Constant-initialized: safe to use from any thread at any time, also while
// the process starts or ends.
struct Pool {
  std::mutex lock;
  Pooled blocks[kMaxBlocks];
  std::size_t count = 0;
  std::size_t written = 0;
};
Pool pool;

// A fresh block; none under a limit of the address space (RLIMIT_AS), which
// blocks would spend far faster than the memory they hold: a request's
// budget is a share of that space, and its buffers must run out of budget
// before they run out of space.
void* reserve() {
  struct rlimit space;
  if (getrlimit(RLIMIT_AS, &space) != 0 || space.rlim_cur != RLIM_INFINITY) return nullptr;
  return mapExtents(kBlockSpan, true);
}

// Lets the system take the written pages back; false when it cannot be
// told, and the block is then not kept.
bool markFree(void* block, std::size_t written) {
#ifdef MADV_FREE
  return written == 0 || madvise(block, written, MADV_FREE) == 0;
#else
  (void)block;
  (void)written;
  return false;
#endif
}

}  // namespace

void* mapExtents(std::size_t length, bool reserveOnly) {
  const std::size_t span = length + kHugePage;
  const int flags = MAP_PRIVATE | MAP_ANONYMOUS | (reserveOnly ? MAP_NORESERVE : 0);
  void* raw = mmap(nullptr, span, PROT_READ | PROT_WRITE, flags, -1, 0);
  if (raw == MAP_FAILED) return nullptr;
  const uintptr_t start = reinterpret_cast<uintptr_t>(raw);
  const uintptr_t aligned = (start + kHugePage - 1) / kHugePage * kHugePage;
  if (aligned > start) munmap(raw, aligned - start);
  const uintptr_t end = aligned + length;
  if (start + span > end) munmap(reinterpret_cast<void*>(end), start + span - end);
#ifdef MADV_HUGEPAGE
  madvise(reinterpret_cast<void*>(aligned), length, MADV_HUGEPAGE);  // a hint
#endif
  return reinterpret_cast<void*>(aligned);
}

void* take() {
  {
    std::lock_guard<std::mutex> guard(pool.lock);
    if (pool.count > 0) {
      const Pooled top = pool.blocks[--pool.count];
      pool.written -= top.written;
      return top.block;
    }
  }
  return reserve();
}

void give(void* block, std::size_t written) noexcept {
  written = std::min((written + kHugePage - 1) / kHugePage * kHugePage, kBlockSpan);
  if (written <= kPoolBytes && markFree(block, written)) {
    std::lock_guard<std::mutex> guard(pool.lock);
    if (pool.count < kMaxBlocks && pool.written + written <= kPoolBytes) {
      pool.blocks[pool.count++] = Pooled{block, written};
      pool.written += written;
      return;
    }
  }
  munmap(block, kBlockSpan);
}

std::size_t pooledBytes() {
  std::lock_guard<std::mutex> guard(pool.lock);
  return pool.written;
}

}  // namespace block_pool
}  // namespace tabulon
