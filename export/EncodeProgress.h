// Where an encoder reports how far it has come (the export dialog's progress
// bar in the product, a terminal bar in riffbox-render). Called on the
// encoding thread; implementations post onwards rather than draw.
#pragma once

#include <cstdint>

namespace exporting {

class EncodeProgress {
 public:
  virtual ~EncodeProgress() = default;
  // done and total count input frames; total is fixed for one encode.
  virtual void OnEncodeProgress(uint64_t done, uint64_t total) = 0;
};

}  // namespace exporting
