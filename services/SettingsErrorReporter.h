// Reports service failures through the settings' message facility and the
// request log "404.log".
#pragma once

#include "services/ServiceContext.h"
#include "settings/MessageReporter.h"
#include "settings/RequestLog.h"

namespace services {

class SettingsErrorReporter : public ServiceErrorReporter {
 public:
  // Worker threads use Delivery::Post; the UI thread may wait (Send).
  SettingsErrorReporter(const settings::MessageReporter& messages, const settings::RequestLog& log,
                        settings::Delivery delivery)
      : messages_(messages), log_(log), delivery_(delivery) {}

  void ShowServiceError(const std::string& extra, int code, int state) override {
    messages_.ShowServiceError(extra, code, state, delivery_);
  }
  void AppendRequestLog(const std::string& line) override { log_.AppendRequestLog(line); }

 private:
  const settings::MessageReporter& messages_;
  const settings::RequestLog& log_;
  settings::Delivery delivery_;
};

}  // namespace services
