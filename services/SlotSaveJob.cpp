/*
 * Saves a song, and any recorded takes, to a server slot on a thread of its own. Start launches
 * Run. Run uploads the takes first (quota check, one-time pass, multipart post), then uploads the
 * song, removes the song file if asked, and posts exactly one end message. Cancel may come from
 * any thread: it sets cancelled_ and, under clientMutex_, cancels the client that PostUpload has
 * registered. The other steps check cancelled_ between requests. The destructor cancels and joins,
 * so the thread never runs past the members it uses.
 */
#include "services/SlotSaveJob.h"

#include <filesystem>

#include "platform/Crypto.h"
#include "platform/Text.h"
#include "services/ServiceRequest.h"
#include "services/UrlEscape.h"

namespace services {
namespace {

// This tag is passed with every record-server request and appears in their request-log lines.
constexpr int kRecordTag = 26;
constexpr auto kPauseBeforeRecordings = std::chrono::milliseconds(500);

std::string Address(const ServiceEndpoint& endpoint, const std::string& object) {
  return platform::Format("http://%s:%d%s", endpoint.host.c_str(), endpoint.port, object.c_str());
}

}  // namespace

// A file whose size cannot be read counts as 0 bytes. For example, 1500 + 600 = 2100 bytes gives
// (2100 + 1023) / 1024 = 3 KiB, and an empty list gives 0.
int RecordingQuotaKiB(const std::vector<std::string>& recordings) {
  uintmax_t total = 0;
  for (const std::string& path : recordings) {
    std::error_code error;
    const uintmax_t size = std::filesystem::file_size(path, error);
    if (!error) total += size;
  }
  return static_cast<int>((total + 1023) / 1024);
}

// For example, pass "abc" with word "w" hashes the text "abc@w".
std::string RecordPassValue(std::string_view pass, std::string_view word) {
  std::string text(pass);
  text += '@';
  text += word;
  return platform::Md5Hex(text);
}

SlotSaveJob::SlotSaveJob(ServiceContext context, SlotSaveRequest request, Post post)
    : context_(std::move(context)), request_(std::move(request)), post_(std::move(post)) {
  // A worker must not show dialogs itself; failures reach the owner as 2027.
  context_.reporter = nullptr;
}

// Cancel comes first so that a running upload is stopped instead of making the destructor wait for
// it to finish.
SlotSaveJob::~SlotSaveJob() {
  Cancel();
  Join();
}

// While the thread is joinable, a repeated Start does nothing.
void SlotSaveJob::Start() {
  if (!thread_.joinable()) thread_ = std::thread([this] { Run(); });
}

void SlotSaveJob::Cancel() {
  cancelled_ = true;
  std::lock_guard lock(clientMutex_);
  if (client_) client_->Cancel();
}

// Joining is skipped on the job's own thread, because std::thread refuses to join itself.
void SlotSaveJob::Join() {
  if (thread_.joinable() && thread_.get_id() != std::this_thread::get_id()) thread_.join();
}

void SlotSaveJob::Run() {
  // The song is uploaded only when the takes step ended Done. With no takes, Run goes straight to
  // the song.
  Step step = request_.recordings.empty() ? Step::Done : UploadRecordings();
  if (step == Step::Done) step = UploadSong();
  // The song file is removed whatever the outcome, whether the job was cancelled, failed or
  // succeeded.
  if (request_.removeSongFileAfter) {
    std::error_code error;
    std::filesystem::remove(request_.songFile, error);
  }
  switch (step) {
    case Step::Done: post_(kSlotSaveDone, 0, 0); break;
    case Step::Cancelled: post_(kSlotSaveCancelled, 0, 0); break;
    case Step::QuotaExceeded: post_(kSlotSaveFailed, static_cast<uintptr_t>(SaveFailure::QuotaExceeded), 0); break;
    case Step::Failed: post_(kSlotSaveFailed, static_cast<uintptr_t>(SaveFailure::Error), 0); break;
  }
}

// cancelled_ is tested and client_ is set under the same lock. A Cancel that came earlier is seen
// here, and one that comes later finds the client and stops it. Clearing client_ before returning
// keeps Cancel from reaching the caller's stack client once it is gone.
SlotSaveJob::Step SlotSaveJob::PostUpload(GenericHTTPClient& client, const std::string& url, std::string& reply) {
  {
    std::lock_guard lock(clientMutex_);
    if (cancelled_) return Step::Cancelled;
    client_ = &client;
  }
  client.SetProgressSink(post_);
  // The total timeout is raised to at least 600000 ms (ten minutes), since multipart uploads of
  // song and take files run far longer than short requests.
  client.SetTimeouts(context_.connectTimeoutMs, std::max(context_.totalTimeoutMs, 600000L));
  const bool answered = client.Post(url);
  {
    std::lock_guard lock(clientMutex_);
    client_ = nullptr;
  }
  // Cancellation is tested before the answer, so a stopped upload reports Cancelled, not Failed.
  if (cancelled_) return Step::Cancelled;
  if (!answered) return Step::Failed;
  reply = platform::Trim(client.Reply());
  return Step::Done;
}

SlotSaveJob::Step SlotSaveJob::UploadRecordings() {
  // useGivenHost is true here, so these requests go to the record server and not to the message
  // server.
  const ServiceTarget record{request_.recordServer.host, request_.recordServer.port, true};
  const std::string userSeq = UrlEscape(request_.userSeq);
  const std::string language = UrlEscape(request_.siteArea);
  const std::string room = platform::Trim(ServiceRequest(
      context_,
      platform::Format("isavail_quota.qln?user_seq=%s&quata=%d&language=%s", userSeq.c_str(),
                       RecordingQuotaKiB(request_.recordings), language.c_str()),
      kRecordTag, record));
  // Only the exact reply "0" means no room. An empty reply, which is what a failed request
  // returns, goes on to the pass request.
  if (room == "0") return Step::QuotaExceeded;
  if (cancelled_) return Step::Cancelled;
  const std::string pass = platform::Trim(ServiceRequest(
      context_, platform::Format("getpass.qln?user_seq=%s&language=%s", userSeq.c_str(), language.c_str()),
      kRecordTag, record));
  // An empty pass, which any request failure produces, ends the job as Failed.
  if (pass.empty()) return Step::Failed;
  std::this_thread::sleep_for(kPauseBeforeRecordings);

  GenericHTTPClient client;
  client.AddTextField(request_.userSeq, "user_seq");
  client.AddNumberField("slotnumber", request_.slotNumber);
  client.AddTextField(RecordPassValue(pass, request_.passWord), "passvalue");
  // The takes are sent as recfile0, recfile1, … in list order.
  for (size_t i = 0; i < request_.recordings.size(); ++i) {
    client.AddFileField(request_.recordings[i], platform::Format("recfile%zu", i));
  }
  std::string reply;
  const Step step = PostUpload(client, Address(request_.recordServer, "/save_rec_file.qln"), reply);
  if (step != Step::Done) return step;
  // Only "0" counts as refused. Any other trimmed reply, an empty one included, counts as
  // accepted.
  return reply == "0" ? Step::Failed : Step::Done;
}

SlotSaveJob::Step SlotSaveJob::UploadSong() {
  GenericHTTPClient client;
  std::string url;
  if (request_.siteArea == "0") {
    client.AddTextField("SAVE_SLOT", "MODE");
    client.AddTextField(request_.appSessionId, "APP_SESSION_ID");
    client.AddTextField(request_.title, "SLOT_TITLE");
    client.AddNumberField("SLOT_NUM", request_.slotNumber);
    client.AddTextField(std::to_string(request_.playSeconds), "SLOT_PLAYTIME");
    client.AddFileField(request_.songFile, "data");
    // The message server's own port, which a bare "host/Gateway.php" loses.
    url = Address(request_.messageServer, "/Gateway.php");
  } else {
    client.AddTextField(request_.siteArea, "language");
    client.AddTextField(request_.title, "title");
    client.AddTextField(request_.userSeq, "user_seq");
    client.AddNumberField("slot", request_.slotNumber);
    client.AddTextField(std::to_string(request_.playSeconds), "musiclength");
    client.AddFileField(request_.songFile, "data");
    url = Address(request_.slotServer, "/msgs/SaveSlot_byseq.qln");
  }
  std::string reply;
  const Step step = PostUpload(client, url, reply);
  if (step != Step::Done) return step;
  // Only the exact reply "1" counts as saved.
  return reply == "1" ? Step::Done : Step::Failed;
}

}  // namespace services
