// How the core reaches the UI movies: one Flash_* call with its arguments.
// The bridge implements it with the main command object's push (a UI call to
// the main view); tests record the calls. UI thread only: worker threads post
// an engine message and the handler pushes.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace engine {

// One argument: a text (<string>) or a number (<number>).
using FlashArg = std::variant<std::string, int>;

class FlashPusher {
 public:
  virtual ~FlashPusher() = default;
  virtual void Push(std::string_view function, std::vector<FlashArg> arguments) = 0;
};

// Drops every push (a core without a UI: tools, export, benchmarks).
class SilentPusher : public FlashPusher {
 public:
  void Push(std::string_view, std::vector<FlashArg>) override {}
};

}  // namespace engine
