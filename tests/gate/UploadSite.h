// A song upload route on loopback as the site serves it: POST
// /procfile/UploadUserSong.php with the gate's multipart form. It records the
// fields in the order they arrived and the Cookie header, and answers what
// the test sets (a new song id by default).
#pragma once

#include <httplib.h>

#include <chrono>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace gate_test {

struct ReceivedField {
  std::string name;
  std::string filename;  // empty for text fields
  std::string content;
};

class UploadSite {
 public:
  UploadSite() {
    server_.Post("/procfile/UploadUserSong.php",
                 [this](const httplib::Request& request, httplib::Response& response,
                        const httplib::ContentReader& reader) {
                   std::vector<ReceivedField> fields;
                   // The parser reports the form's CR-only end as unfinished, so
                   // a body counts as whole when its last field, the upload
                   // address, arrived: a cut-off body never gets that far.
                   reader(
                       [&](const httplib::MultipartFormData& header) {
                         fields.push_back({header.name, header.filename, ""});
                         return true;
                       },
                       [&](const char* data, std::size_t length) {
                         fields.back().content.append(data, length);
                         return true;
                       });
                   if (fields.empty() || fields.back().name != "uploadurl") return;
                   std::lock_guard lock(mutex_);
                   fields_ = std::move(fields);
                   cookie_ = request.get_header_value("Cookie");
                   ++uploads_;
                   response.status = status_;
                   response.set_content(answer_, "text/plain");
                 });
    port_ = server_.bind_to_any_port("127.0.0.1");
    thread_ = std::thread([this] { server_.listen_after_bind(); });
    while (!server_.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  ~UploadSite() {
    server_.stop();
    thread_.join();
  }
  UploadSite(const UploadSite&) = delete;
  UploadSite& operator=(const UploadSite&) = delete;

  std::string Base() const { return "http://127.0.0.1:" + std::to_string(port_); }
  std::string UploadUrl() const { return Base() + "/procfile/UploadUserSong.php"; }
  void Answer(std::string text, int status = 200) {
    std::lock_guard lock(mutex_);
    answer_ = std::move(text);
    status_ = status;
  }
  std::vector<ReceivedField> Fields() const {
    std::lock_guard lock(mutex_);
    return fields_;
  }
  std::vector<std::string> FieldNames() const {
    std::vector<std::string> names;
    for (const ReceivedField& field : Fields()) names.push_back(field.name);
    return names;
  }
  const ReceivedField* Field(const std::vector<ReceivedField>& fields, const std::string& name) const {
    for (const ReceivedField& field : fields)
      if (field.name == name) return &field;
    return nullptr;
  }
  std::string Cookie() const {
    std::lock_guard lock(mutex_);
    return cookie_;
  }
  int Uploads() const {
    std::lock_guard lock(mutex_);
    return uploads_;
  }

 private:
  httplib::Server server_;
  std::thread thread_;
  int port_ = 0;
  mutable std::mutex mutex_;
  std::vector<ReceivedField> fields_;
  std::string cookie_;
  std::string answer_ = "4711";
  int status_ = 200;
  int uploads_ = 0;
};

}  // namespace gate_test
