// The save job of the save dialog: saves the song (and its recorded takes)
// to a server slot on a worker thread of its own.
//
// Steps, each ending the job on failure:
//   with takes:  isavail_quota.qln (quota = their total size in KiB, rounded
//                up; "0": no room), getpass.qln (a one-time pass), 500 ms
//                pause, then save_rec_file.qln (multipart: user_seq,
//                slotnumber, passvalue, recfile0..N; "0": refused)
//   the song:    site area "0": multipart to the message server's
//                Gateway.php (MODE=SAVE_SLOT ...); other areas: multipart
//                to the slot server's /msgs/SaveSlot_byseq.qln; "1": saved
// The job talks to its owner only by posted messages: 2135 upload progress
// (GenericHTTPClient.h), then exactly one of 2025 cancelled, 2026 saved,
// 2027 failed (wParam: a SaveFailure).
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "services/GenericHTTPClient.h"
#include "services/ServiceContext.h"

namespace services {

inline constexpr uint32_t kSlotSaveCancelled = 2025;
inline constexpr uint32_t kSlotSaveDone = 2026;
inline constexpr uint32_t kSlotSaveFailed = 2027;

enum class SaveFailure : uintptr_t { Error = 0, QuotaExceeded = 1 };

// Built-in default of the record server's pass word setting: the pass value
// is MD5(pass + "@" + word), and both sides must know the word.
inline constexpr std::string_view kDefaultRecordPassWord = "riffbox";

struct SlotSaveRequest {
  std::string siteArea = "0";
  std::string title;
  int slotNumber = 0;
  int playSeconds = 0;
  std::string songFile;  // the protected song
  bool removeSongFileAfter = false;
  std::vector<std::string> recordings;
  std::string userSeq;
  std::string appSessionId;
  ServiceEndpoint messageServer;
  ServiceEndpoint slotServer;
  ServiceEndpoint recordServer;
  std::string passWord{kDefaultRecordPassWord};
};

// Quota asked for a set of takes: their total size in KiB, rounded up.
int RecordingQuotaKiB(const std::vector<std::string>& recordings);
// The pass value the record server expects for a one-time pass.
std::string RecordPassValue(std::string_view pass, std::string_view word);

class SlotSaveJob {
 public:
  using Post = std::function<void(uint32_t message, uintptr_t wParam, intptr_t lParam)>;

  // context: copied (the job outlives no one's reference). post: called on
  // the job's thread; it must only queue.
  SlotSaveJob(ServiceContext context, SlotSaveRequest request, Post post);
  ~SlotSaveJob();  // cancels and joins
  SlotSaveJob(const SlotSaveJob&) = delete;
  SlotSaveJob& operator=(const SlotSaveJob&) = delete;

  void Start();
  // Stops the upload in progress (the job then ends with 2025). Any thread.
  void Cancel();
  void Join();

 private:
  void Run();
  enum class Step { Done, Failed, Cancelled, QuotaExceeded };
  Step UploadRecordings();
  Step UploadSong();
  Step PostUpload(GenericHTTPClient& client, const std::string& url, std::string& reply);

  ServiceContext context_;
  SlotSaveRequest request_;
  Post post_;
  std::atomic<bool> cancelled_{false};
  std::mutex clientMutex_;
  GenericHTTPClient* client_ = nullptr;  // the upload in progress
  std::thread thread_;
};

}  // namespace services
