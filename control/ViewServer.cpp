#include "control/ViewServer.h"

#include <httplib.h>
#include <sys/random.h>

#include "control/EventChannel.h"
#include "platform/Crypto.h"

namespace control {
namespace {

// The session secret a request carries: the header from scripts, the query
// parameter from what cannot send one (frames, event streams).
std::string SessionFrom(const httplib::Request& request) {
  if (request.has_header(ViewServer::kSessionHeader)) return request.get_header_value(ViewServer::kSessionHeader);
  return request.get_param_value(ViewServer::kSessionParameter);
}

// Sent as it is: the browser is on the same machine, and the library would
// otherwise compress every text reply (brotli at its top quality takes about
// 80 ms for a 26 KB movie, for a transfer that takes well under one). A
// reply with a known length from a provider is never compressed.
void SetReply(httplib::Response& response, ViewServer::Reply reply) {
  response.status = reply.status;
  response.set_header("Cache-Control", "no-store");
  if (reply.body.empty()) {
    response.set_content(std::string(), reply.contentType);
    return;
  }
  auto body = std::make_shared<const std::string>(std::move(reply.body));
  response.set_content_provider(body->size(), reply.contentType.c_str(),
                                [body](size_t offset, size_t length, httplib::DataSink& sink) {
                                  return sink.write(body->data() + offset, length);
                                });
}

}  // namespace

std::string RandomSecretHex() {
  uint8_t bytes[32];
  size_t filled = 0;
  while (filled < sizeof(bytes)) {
    const ssize_t n = getrandom(bytes + filled, sizeof(bytes) - filled, 0);
    if (n > 0) filled += static_cast<size_t>(n);
  }
  return platform::ToHexLower(bytes, sizeof(bytes));
}

bool ConstantTimeEquals(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  unsigned char diff = 0;
  for (size_t i = 0; i < a.size(); ++i) diff |= static_cast<unsigned char>(a[i] ^ b[i]);
  return diff == 0;
}

std::string ProtectControlCharacters(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    const auto byte = static_cast<unsigned char>(text[i]);
    if (byte < 0x20 && byte != '\t' && byte != '\n') {
      // U+E000 + code, in UTF-8: EE 80 (80 + code).
      out += '\xEE';
      out += '\x80';
      out += static_cast<char>(0x80 + byte);
      continue;
    }
    // A literal U+E000..U+E020 (EE 80 80..A0) gets the escape U+E020 first.
    if (byte == 0xEE && i + 2 < text.size() && static_cast<unsigned char>(text[i + 1]) == 0x80 &&
        static_cast<unsigned char>(text[i + 2]) >= 0x80 && static_cast<unsigned char>(text[i + 2]) <= 0xA0)
      out += "\xEE\x80\xA0";
    out += text[i];
  }
  return out;
}

std::string FormatServerSentEvent(const std::string& data) {
  std::string out;
  size_t pos = 0;
  do {
    size_t end = data.find('\n', pos);
    if (end == std::string::npos) end = data.size();
    std::string line = data.substr(pos, end - pos);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    out += "data: " + line + "\n";
    pos = end + 1;
  } while (pos <= data.size());
  out += "\n";
  return out;
}

ViewServer::ViewServer() : ViewServer(Options{}) {}

ViewServer::ViewServer(Options options)
    : options_(options),
      server_(std::make_unique<httplib::Server>()),
      openKey_(RandomSecretHex()),
      sessionToken_(RandomSecretHex()) {
  server_->set_payload_max_length(options_.maxBodyBytes);
  // Replies leave in more than one write; without this, delayed ACKs add
  // tens of milliseconds to every UI request.
  server_->set_tcp_nodelay(true);
  // Frame and stream addresses carry the session: never pass them on.
  server_->set_default_headers({{"Referrer-Policy", "no-referrer"}});
  const int threads = options_.workerThreads;
  server_->new_task_queue = [threads] { return new httplib::ThreadPool(static_cast<size_t>(threads)); };
  server_->set_pre_routing_handler([this](const httplib::Request& request, httplib::Response& response) {
    return Admit(request, response) ? httplib::Server::HandlerResponse::Unhandled
                                    : httplib::Server::HandlerResponse::Handled;
  });
  server_->Get("/open", [this](const httplib::Request& request, httplib::Response& response) {
    ServeOpen(request, response);
  });
  server_->Get(R"(/view/([A-Za-z0-9_-]+)/events)", [this](const httplib::Request& request, httplib::Response& response) {
    ServeEvents(request.matches[1], request.get_param_value("batch") == "1", response);
  });
}

ViewServer::~ViewServer() { Stop(); }

bool ViewServer::Admit(const httplib::Request& request, httplib::Response& response) {
  const auto refuse = [&](int status, const char* why) {
    response.status = status;
    response.set_content(why, "text/plain; charset=utf-8");
    return false;
  };
  const std::string port = std::to_string(port_);
  const std::string host = request.get_header_value("Host");
  if (host != "127.0.0.1:" + port && host != "localhost:" + port) return refuse(403, "Forbidden: unknown host\n");
  if (request.has_header("Origin") && request.get_header_value("Origin") != "http://" + host)
    return refuse(403, "Forbidden: foreign origin\n");
  // Another port of this machine is "same-site" to the browser, never
  // same-origin: its pages may not embed, load or read anything here.
  if (request.has_header("Sec-Fetch-Site")) {
    const std::string site = request.get_header_value("Sec-Fetch-Site");
    if (site != "same-origin" && site != "none") return refuse(403, "Forbidden: foreign site\n");
  }
  if (request.path == "/open") return true;  // checks its own key
  // The landing page is the same for everyone and holds no secret; it takes
  // the session from its own address.
  if (request.method == "GET" && request.path == landingPath_) return true;
  if (!ConstantTimeEquals(SessionFrom(request), sessionToken_)) return refuse(403, "Forbidden: no session\n");
  return true;
}

void ViewServer::ServeOpen(const httplib::Request& request, httplib::Response& response) {
  const std::string key = request.get_param_value("key");
  // Spend the key on the first correct use only; a wrong guess spends nothing.
  if (!ConstantTimeEquals(key, openKey_) || openKeySpent_.exchange(true)) {
    response.status = 403;
    response.set_content("Forbidden: this link was already used\n", "text/plain; charset=utf-8");
    return;
  }
  // The fragment never leaves the browser; the page moves it to storage that
  // only this origin (this port) can read.
  response.set_header("Cache-Control", "no-store");
  response.set_redirect(landingPath_ + "#" + kSessionParameter + "=" + sessionToken_);
}

std::shared_ptr<EventChannel> ViewServer::Channel(const std::string& name) {
  std::lock_guard lock(channelsMutex_);
  auto& channel = channels_[name];
  if (!channel) channel = std::make_shared<EventChannel>();
  return channel;
}

void ViewServer::ServeEvents(const std::string& channelName, bool batch, httplib::Response& response) {
  std::shared_ptr<EventChannel> channel = Channel(channelName);
  const unsigned generation = channel->Attach();
  response.set_header("Cache-Control", "no-store");
  response.set_chunked_content_provider(
      "text/event-stream", [this, channel, generation, batch](size_t, httplib::DataSink& sink) {
        // A comment first, so the headers and a first chunk leave at once.
        static constexpr char kHello[] = ": connected\n\n";
        if (!sink.write(kHello, sizeof(kHello) - 1)) return false;
        while (!stopping_ && channel->IsCurrent(generation)) {
          if (!sink.is_writable()) return false;
          std::optional<std::string> event = channel->Next(generation, std::chrono::milliseconds(250));
          if (!event) continue;
          while (batch && event->size() < kMaxBatchBytes) {
            std::optional<std::string> more = channel->Next(generation, std::chrono::milliseconds(0));
            if (!more) break;
            *event += kBatchSeparator;
            *event += *more;
          }
          const std::string chunk = FormatServerSentEvent(*event);
          if (!sink.write(chunk.data(), chunk.size())) return false;
        }
        sink.done();
        return true;
      });
}

void ViewServer::OnGet(const std::string& pattern, Handler handler) {
  server_->Get(pattern, [handler = std::move(handler)](const httplib::Request& request, httplib::Response& response) {
    SetReply(response, handler(request.path, request.body));
  });
}

void ViewServer::OnPost(const std::string& pattern, Handler handler) {
  server_->Post(pattern, [handler = std::move(handler)](const httplib::Request& request, httplib::Response& response) {
    SetReply(response, handler(request.path, request.body));
  });
}

bool ViewServer::Start() {
  port_ = server_->bind_to_any_port("127.0.0.1");
  if (port_ <= 0) return false;
  thread_ = std::thread([this] { server_->listen_after_bind(); });
  for (int i = 0; i < 5000 && !server_->is_running(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  return server_->is_running();
}

void ViewServer::Stop() {
  stopping_ = true;
  {
    std::lock_guard lock(channelsMutex_);
    for (auto& [name, channel] : channels_) channel->Close();
  }
  if (server_) server_->stop();
  if (thread_.joinable()) thread_.join();
}

std::string ViewServer::OneTimeUrl() const {
  return "http://127.0.0.1:" + std::to_string(port_) + "/open?key=" + openKey_;
}

void ViewServer::Push(const std::string& channel, const std::string& data) { Channel(channel)->Push(data); }

std::string ViewServer::SessionToken() const { return sessionToken_; }

void ViewServer::CloseChannel(const std::string& name) {
  std::shared_ptr<EventChannel> channel;
  {
    std::lock_guard lock(channelsMutex_);
    auto it = channels_.find(name);
    if (it == channels_.end()) return;
    channel = it->second;
    channels_.erase(it);
  }
  channel->Close();
}

}  // namespace control
