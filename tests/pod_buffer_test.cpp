#include "pivot/pod_buffer.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <thread>
#include <vector>

#include "pivot/block_pool.h"

namespace tabulon {
namespace {

uint32_t valueAt(std::size_t buffer, std::size_t i) {
  return static_cast<uint32_t>(i * 2654435761u + buffer);
}

// Buffers that grow side by side go from the heap to mapped blocks of 2 MiB
// extents and, as they hem each other in, grow both in place and by moving;
// each must keep every value it was given.
TEST(PodBufferTest, GrowingKeepsEveryValue) {
  struct Step {
    std::size_t values;  // each buffer's size after the step
    bool byReserve;      // one jump instead of value by value
  };
  const Step steps[] = {
      {1000, false},    {300000, false}, {600000, true},   {1100000, false},
      {2000000, false}, {5000000, true}, {7000000, false},
  };
  std::vector<PodBuffer<uint32_t>> buffers(3);
  for (const Step& step : steps) {
    for (std::size_t b = 0; b < buffers.size(); ++b) {
      PodBuffer<uint32_t>& buffer = buffers[b];
      const std::size_t from = buffer.size();
      if (step.byReserve) buffer.reserve(step.values);
      for (std::size_t i = from; i < step.values; ++i) buffer.push_back(valueAt(b, i));
    }
    for (std::size_t b = 0; b < buffers.size(); ++b) {
      ASSERT_EQ(buffers[b].size(), step.values);
      for (std::size_t i = 0; i < step.values; ++i) {
        ASSERT_EQ(buffers[b][i], valueAt(b, i)) << "buffer " << b << " value " << i;
      }
    }
  }
  PodBuffer<uint32_t> copy(buffers[1]);
  buffers[1].release();
  ASSERT_EQ(copy.size(), steps[6].values);
  EXPECT_EQ(copy.back(), valueAt(1, steps[6].values - 1));
}

// Large buffers take blocks from the pool: the block given back last is
// the next one taken, growing past a block's span moves the values to a
// mapping of their own, and the pool keeps no more than its bound.
TEST(PodBufferTest, LargeBuffersShareThePoolsBlocks) {
  const std::size_t span = block_pool::kBlockSpan / sizeof(uint32_t);
  const std::size_t kStride = span / 8;  // a few values: little memory is written
  auto fill = [kStride](PodBuffer<uint32_t>& buffer, std::size_t from, std::size_t to) {
    buffer.resize(to);
    for (std::size_t i = (from + kStride - 1) / kStride * kStride; i < to; i += kStride) {
      buffer[i] = valueAt(7, i);
    }
  };
  auto holdsItsValues = [kStride](const PodBuffer<uint32_t>& buffer) {
    for (std::size_t i = 0; i < buffer.size(); i += kStride) {
      if (buffer[i] != valueAt(7, i)) return false;
    }
    return true;
  };
  PodBuffer<uint32_t> first;
  fill(first, 0, 1 << 20);
  const uint32_t* block = first.data();
  first.release();
  PodBuffer<uint32_t> next;
  fill(next, 0, 1 << 19);
  fill(next, 1 << 19, 3 << 20);  // grows in place
  EXPECT_EQ(next.data(), block);
  fill(next, 3 << 20, span + span / 2);  // past the span
  EXPECT_TRUE(holdsItsValues(next));
  next.release();

  std::vector<PodBuffer<uint32_t>> many(block_pool::kPoolBytes / (8 << 20) + 8);
  for (PodBuffer<uint32_t>& buffer : many) buffer.resize(2 << 20);
  many.clear();
  EXPECT_GT(block_pool::pooledBytes(), 0u);
  EXPECT_LE(block_pool::pooledBytes(), block_pool::kPoolBytes);
}

// Threads that take and give back blocks at once each keep their own values.
TEST(PodBufferTest, ThreadsTakeBlocksAtOnce) {
  std::vector<std::thread> threads;
  std::vector<int> failures(8, 0);
  for (std::size_t t = 0; t < failures.size(); ++t) {
    threads.emplace_back([t, &failures] {
      for (int round = 0; round < 20; ++round) {
        PodBuffer<uint32_t> buffer;
        for (std::size_t i = 0; i < (1u << 19); ++i) buffer.push_back(valueAt(t, i));
        for (std::size_t i = 0; i < buffer.size(); ++i) failures[t] += buffer[i] != valueAt(t, i);
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(failures, std::vector<int>(failures.size(), 0));
}

}  // namespace
}  // namespace tabulon
