// BlockPool: the address space of the large buffers of requests (PodBuffer),
// kept from one request to the next.
//
// A block is kBlockSpan bytes of address space from a 2 MiB boundary,
// reserved but not committed: a buffer grows in it in place, and its pages,
// huge where the system offers them, come as they are first written. A
// block given back stays mapped in a pool shared by every thread, its pages
// marked free for the system to take back when memory runs short
// (MADV_FREE): the next request that takes it writes over them without a
// page fault, without the zeroing of fresh pages, and without the system
// having to find memory for them. The pool holds blocks whose written pages
// add up to kPoolBytes at most; the others are unmapped at once.
//
// Memory from a block holds whatever its last user wrote, or zeros.
#ifndef TABULON_PIVOT_BLOCK_POOL_H_
#define TABULON_PIVOT_BLOCK_POOL_H_

#include <cstddef>

namespace tabulon {
namespace block_pool {

inline constexpr std::size_t kBlockSpan = std::size_t{128} << 20;
inline constexpr std::size_t kPoolBytes = std::size_t{256} << 20;

// `length` bytes (a multiple of 2 MiB) of fresh mapped memory from a 2 MiB
// boundary, advised to take huge pages; with `reserveOnly` the system
// commits no memory for it ahead (MAP_NORESERVE). nullptr when refused.
void* mapExtents(std::size_t length, bool reserveOnly);
// A block of kBlockSpan bytes, the one given back last if the pool holds
// any; nullptr when the system refuses the address space or limits it.
void* take();
// Gives back `block` (from take) of which at most the first `written`
// bytes were written: into the pool, or unmapped when the pool is full.
void give(void* block, std::size_t written) noexcept;
// The written bytes of the blocks that the pool holds.
std::size_t pooledBytes();

}  // namespace block_pool
}  // namespace tabulon

#endif  // TABULON_PIVOT_BLOCK_POOL_H_
