// Marks the code that runs on the mixing path. Tests hook the global
// allocator and count allocations made while IsInRealTimeSection() is true,
// which would be a real-time violation.
#pragma once

namespace sound {

bool IsInRealTimeSection() noexcept;

class RealTimeSection {
 public:
  RealTimeSection() noexcept;
  ~RealTimeSection();
  RealTimeSection(const RealTimeSection&) = delete;
  RealTimeSection& operator=(const RealTimeSection&) = delete;

 private:
  bool outer_;
};

}  // namespace sound
