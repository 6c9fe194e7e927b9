// One running launcher per user. The first start holds an exclusive lock on a
// file in the runtime folder and listens on a local (unix) socket beside it;
// a later start finds the lock taken, asks the running one over the socket
// whether its window has the same title (the edition), has it brought to
// the front, and then hands it a window message (2024 or 2025: a load
// request waiting in "dlatl.tmp").
//
// Only processes of the same user are answered (the peer's credentials are
// checked). The runtime folder is $XDG_RUNTIME_DIR, else a folder of our own
// under the temporary folder, created 0700.
//
// Wire form, one connection per later start, lines of text:
//   -> "FIND <title>"   <- "OK" (window brought forward) or "NO"
//   -> "MSG <number>"   <- "DONE"
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <thread>

namespace host {

class SingleInstance {
 public:
  // Runs on the listener thread: whether the running window has this title;
  // when it does, the window should come to the front.
  using FindWindow = std::function<bool(const std::string& title)>;
  // Runs on the listener thread: hand the message to the window.
  using DeliverMessage = std::function<void(uint32_t message)>;

  // $XDG_RUNTIME_DIR when set, else <temp>/riffbox-<uid>; "" when neither
  // can be made private to this user.
  static std::string RuntimeFolder();

  explicit SingleInstance(std::string runtimeFolder);
  ~SingleInstance();
  SingleInstance(const SingleInstance&) = delete;
  SingleInstance& operator=(const SingleInstance&) = delete;

  // Takes the lock; false when another start holds it (or the lock file
  // cannot be made, *error set then).
  [[nodiscard]] bool Acquire(std::string* error = nullptr);
  // Listens for later starts (after Acquire succeeded).
  [[nodiscard]] bool Listen(FindWindow find, DeliverMessage deliver, std::string* error = nullptr);
  void StopListening();

  enum class Handover { kDelivered, kNotFound };
  // A later start's side: up to 10 tries 100 ms apart to find the running
  // window titled `title`; when found, `beforeMessage` runs (it writes the
  // hand-over file) and `message` is delivered.
  static Handover HandOver(const std::string& runtimeFolder, const std::string& title, uint32_t message,
                           const std::function<void()>& beforeMessage);

  std::string SocketPath() const;

 private:
  void ListenLoop();
  void Serve(int connection);

  std::string folder_;
  int lockFd_ = -1;
  int listenFd_ = -1;
  int wakePipe_[2] = {-1, -1};
  std::thread listener_;
  FindWindow find_;
  DeliverMessage deliver_;
};

}  // namespace host
