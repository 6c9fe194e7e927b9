// The loading side of a UI view. Kept as its own base so that the skin
// package, which only loads movies, never sees the call channel.
#pragma once

#include <string>

class CFlashLoadSkeleton {
 public:
  virtual ~CFlashLoadSkeleton() = default;

  // Slot 0: the view shows the movie at `path` from now on.
  virtual void LoadMovie(int /*layer*/, const std::string& /*path*/) {}
};
