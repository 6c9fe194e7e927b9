// One command family's table of App_* commands. A family fills its table in
// its constructor, in the family's order, which is also the search order:
//   commands_.Add("App_DoLogin", this, &CFlashUI_Login::App_DoLogin);
// Names are compared exactly and case-sensitively, whole name against whole
// name; adding a name again replaces its handler. Handlers take their arguments by position from the request
// (CFlashRequest::Number / Text) and answer through a CFlashReply.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "bridge/CFlashRequest.h"

namespace bridge {

class FlashCommandTable {
 public:
  using Handler = std::function<void(const CFlashRequest&)>;

  void Add(std::string name, Handler handler);

  template <class Family>
  void Add(std::string name, Family* family, void (Family::*method)(const CFlashRequest&)) {
    Add(std::move(name), [family, method](const CFlashRequest& request) { (family->*method)(request); });
  }

  // Runs the first command whose name equals the request's; false when none does.
  bool Run(const CFlashRequest& request) const;

  bool Contains(std::string_view name) const;
  size_t size() const { return commands_.size(); }

 private:
  struct Command {
    std::string name;
    Handler handler;
  };
  std::vector<Command> commands_;
};

}  // namespace bridge
