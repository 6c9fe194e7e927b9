// Bounded single-producer/single-consumer queue. All storage is made in the
// constructor; push and pop never allocate, lock or wait, so the mixer thread
// may use either end.
#pragma once

#include <atomic>
#include <cstddef>
#include <memory>

namespace sound {

template <typename T>
class SpscRing {
 public:
  explicit SpscRing(std::size_t capacity) : capacity_(capacity + 1), slots_(new T[capacity + 1]) {}
  SpscRing(const SpscRing&) = delete;
  SpscRing& operator=(const SpscRing&) = delete;

  // Producer side. False when full.
  bool Push(const T& value) noexcept {
    const std::size_t head = head_.load(std::memory_order_relaxed);
    const std::size_t next = Next(head);
    if (next == tail_.load(std::memory_order_acquire)) return false;
    slots_[head] = value;
    head_.store(next, std::memory_order_release);
    return true;
  }

  // Consumer side. False when empty.
  bool Pop(T& value) noexcept {
    const std::size_t tail = tail_.load(std::memory_order_relaxed);
    if (tail == head_.load(std::memory_order_acquire)) return false;
    value = slots_[tail];
    tail_.store(Next(tail), std::memory_order_release);
    return true;
  }

  // Consumer side: the oldest element without removing it, or null.
  const T* Peek() const noexcept {
    const std::size_t tail = tail_.load(std::memory_order_relaxed);
    if (tail == head_.load(std::memory_order_acquire)) return nullptr;
    return &slots_[tail];
  }

  // Consumer side: the i-th element from the oldest, or null.
  const T* PeekAt(std::size_t i) const noexcept {
    const std::size_t tail = tail_.load(std::memory_order_relaxed);
    const std::size_t head = head_.load(std::memory_order_acquire);
    const std::size_t size = (head + capacity_ - tail) % capacity_;
    if (i >= size) return nullptr;
    return &slots_[(tail + i) % capacity_];
  }

  // Either side: the element count at some moment during the call (a hint;
  // the other side may change it at once).
  std::size_t SizeApprox() const noexcept {
    const std::size_t head = head_.load(std::memory_order_acquire);
    const std::size_t tail = tail_.load(std::memory_order_acquire);
    return (head + capacity_ - tail) % capacity_;
  }

  std::size_t Capacity() const noexcept { return capacity_ - 1; }

 private:
  std::size_t Next(std::size_t i) const noexcept { return i + 1 == capacity_ ? 0 : i + 1; }

  const std::size_t capacity_;
  std::unique_ptr<T[]> slots_;
  alignas(64) std::atomic<std::size_t> head_{0};
  alignas(64) std::atomic<std::size_t> tail_{0};
};

}  // namespace sound
