// A UI view as the command objects see it: the call channel to its movie.
// The browser view implements it; tests implement it with a recorder. The
// slot order (LoadMovie, CallFunction, SetReturnValue) is kept.
#pragma once

#include <optional>
#include <string>

#include "bridge/CFlashLoadSkeleton.h"

class CFlashObjectSkeleton : public CFlashLoadSkeleton {
 public:
  // Slot 1: calls a movie function with one `<invoke>` text and returns the
  // movie's answer (an XML value text, empty when the movie answered nothing).
  // std::nullopt means the view reported an error: the movie does not expose
  // the function or the function failed.
  virtual std::optional<std::string> CallFunction(const std::string& /*request*/) { return std::string(); }

  // Slot 2: the answer to the UI request being served. Called at most once,
  // on the UI thread, before the request returns to the view.
  virtual void SetReturnValue(const std::string& /*value*/) {}
};
