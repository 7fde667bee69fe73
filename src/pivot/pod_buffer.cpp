#include "pivot/pod_buffer.h"

#include <sys/mman.h>

#include <cstdint>
#include <cstdlib>
#include <new>

#include "pivot/block_pool.h"

namespace tabulon {
namespace pod_memory {

namespace {
constexpr std::size_t kMappedBytes = std::size_t{1} << 20;
constexpr std::size_t kHugePage = std::size_t{2} << 20;

// A mapped block spans whole 2 MiB extents from a 2 MiB boundary, so that
// the kernel can back each with one huge page (advised, a hint): a block
// written from end to end then takes one fault per 2 MiB instead of one per
// 4 KiB. An extent gets a huge page only when it lies wholly inside the
// block before its first byte is written; the untouched tail costs no
// memory, and rounding up costs less than a megabyte a block.
std::size_t pages(std::size_t bytes) { return (bytes + kHugePage - 1) / kHugePage * kHugePage; }

void* map(std::size_t bytes) {
  void* block = block_pool::mapExtents(pages(bytes), false);
  if (block == nullptr) throw std::bad_alloc();
  return block;
}

// Grows a mapped block in place when the space past it is free; else moves
// its pages to a fresh aligned block, which keeps its huge pages whole.
void* remap(void* block, std::size_t oldBytes, std::size_t newBytes) {
  if (pages(newBytes) == pages(oldBytes)) return block;
  if (mremap(block, pages(oldBytes), pages(newBytes), 0) != MAP_FAILED) return block;
  void* target = map(newBytes);
  void* moved =
      mremap(block, pages(oldBytes), pages(newBytes), MREMAP_MAYMOVE | MREMAP_FIXED, target);
  if (moved == MAP_FAILED) {
    munmap(target, pages(newBytes));
    throw std::bad_alloc();
  }
  return moved;
}
}  // namespace

void* allocate(std::size_t bytes, BlockKind& kind) {
  if (bytes < kMappedBytes) {
    void* block = std::malloc(bytes);
    if (block == nullptr) throw std::bad_alloc();
    kind = BlockKind::kHeap;
    return block;
  }
  if (bytes <= block_pool::kBlockSpan) {
    if (void* block = block_pool::take()) {
      kind = BlockKind::kPooled;
      return block;
    }
  }
  kind = BlockKind::kMapped;
  return map(bytes);
}

void* grow(void* block, std::size_t oldBytes, std::size_t newBytes, BlockKind& kind) {
  switch (kind) {
    case BlockKind::kPooled:
      if (newBytes <= block_pool::kBlockSpan) return block;
      // Past the span: the whole block moves to a mapping of its own.
      block = remap(block, block_pool::kBlockSpan, newBytes);
      kind = BlockKind::kMapped;
      return block;
    case BlockKind::kMapped:
      return remap(block, oldBytes, newBytes);
    case BlockKind::kHeap:
      break;
  }
  if (newBytes < kMappedBytes) {
    void* moved = std::realloc(block, newBytes);
    if (moved == nullptr) throw std::bad_alloc();
    return moved;
  }
  BlockKind freshKind = BlockKind::kHeap;
  void* fresh = allocate(newBytes, freshKind);
  std::memcpy(fresh, block, oldBytes);
  std::free(block);
  kind = freshKind;
  return fresh;
}

void release(void* block, std::size_t bytes, BlockKind kind) {
  if (block == nullptr) return;
  switch (kind) {
    case BlockKind::kPooled:
      block_pool::give(block, bytes);
      return;
    case BlockKind::kMapped:
      munmap(block, pages(bytes));
      return;
    case BlockKind::kHeap:
      std::free(block);
      return;
  }
}

}  // namespace pod_memory
}  // namespace tabulon
