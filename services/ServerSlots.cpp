/*
 * Runs the server slot conversations. Each method builds a request URL, with the own-site gateway
 * form or the message-server form depending on the session, sends it through ServiceRequest and
 * interprets the reply. GetSlotList stores the parsed list in list_; DeleteSlot later takes its
 * slot numbers from that stored list, so the list must be fetched first. Results go to the
 * SlotHost: loaded songs, messages and view refreshes. currentSlot_ changes only after a
 * successful load or through SetCurrentSlot.
 */
#include "services/ServerSlots.h"

#include "platform/Text.h"
#include "services/ReplyFields.h"
#include "services/ServiceRequest.h"
#include "services/ServiceSettings.h"
#include "services/UrlEscape.h"
#include "song/UrlUnescape.h"

namespace services {
namespace {

constexpr int kListTag = 6;
constexpr int kTextTag = 777;
constexpr int kBytesTag = 10;
constexpr int kDeleteTag = 10;
constexpr int kQuotaTag = 5;

}  // namespace

std::vector<SlotEntry> ParseSlotList(const std::string& reply) {
  std::vector<SlotEntry> list;
  if (reply.empty()) return list;
  // Example: "A" 7 "x" 7 "3" 14 "B" 7 "y" gives {"A", "x", "3"} and {"B", "y"}. The second record
  // has no number field, so its number is its position, "2".
  const std::vector<std::string> records = SplitReply(reply, kRecordSeparator);
  for (size_t position = 0; position < records.size(); ++position) {
    const std::vector<std::string> fields = SplitReply(records[position], kFieldSeparator);
    if (fields.size() < 2) continue;
    SlotEntry entry;
    entry.title = fields[0] == std::string(1, kRecordSeparator) ? "blank slot" : fields[0];
    entry.column1 = fields[1];
    // position counts skipped records too, so a number made from it stays tied to where the record
    // sits in the reply.
    entry.slotNumber = fields.size() >= 3 ? fields[2] : std::to_string(position + 1);
    if (fields.size() >= 4) entry.column3 = fields[3];
    list.push_back(std::move(entry));
  }
  return list;
}

const std::vector<SlotEntry>& ServerSlots::GetSlotList() {
  std::string url;
  if (session_.IsOwnSite()) {
    url = platform::Format("%s?MODE=SLOT_LIST&APP_SESSION_ID=%s", GatewayPath(context_).c_str(),
                           UrlEscape(session_.appSessionId).c_str());
  } else {
    url = platform::Format("/msgs/SlotList2.qln?user_seq=%s&language=%s", UrlEscape(session_.userSeq).c_str(),
                           UrlEscape(context_.siteArea).c_str());
  }
  // Replaces the stored list even when the reply is empty, leaving an empty list.
  list_ = ParseSlotList(ServiceRequest(context_, url, kListTag));
  return list_;
}

bool ServerSlots::LoadSlot(int slotNumber) {
  const std::string ownSiteUrl = platform::Format("%s?MODE=LOAD_SLOT&APP_SESSION_ID=%s&SLOT_NUM=%d",
                                                  GatewayPath(context_).c_str(),
                                                  UrlEscape(session_.appSessionId).c_str(), slotNumber);
  bool loaded = false;
  // The directly saving service returns the song as escaped text, which is trimmed and unescaped.
  // Every other case returns protected song bytes.
  if (SavesDirectly()) {
    const std::string reply = ServiceRequest(context_, ownSiteUrl, kTextTag);
    if (reply.empty()) {
      host_.ShowMessage(settings::msg::kEmptySlot);
      return false;
    }
    loaded = host_.LoadSongText(song::UrlUnescape(platform::Trim(reply)));
  } else {
    const std::string url =
        session_.IsOwnSite()
            ? ownSiteUrl
            : platform::Format("/msgs/LoadSlot_byseq.qln?user_seq=%s&slot=%d&language=%s",
                               UrlEscape(session_.userSeq).c_str(), slotNumber, UrlEscape(context_.siteArea).c_str());
    const std::string bytes = ServiceRequestBytes(context_, url, kBytesTag).value_or(std::string());
    if (bytes.empty()) {
      host_.ShowMessage(settings::msg::kEmptySlot);
      return false;
    }
    // A short answer is a server's note, not a song: nothing is loaded.
    if (bytes.size() <= kMaxNonSongSlotBytes) return false;
    loaded = host_.LoadProtectedSong(bytes);
  }
  // The current slot stays unchanged when the host refuses the song.
  if (loaded) currentSlot_ = slotNumber;
  return loaded;
}

bool ServerSlots::DeleteSlot(int listIndex) {
  // listIndex is one-based, so index 1 refers to list_[0].
  if (listIndex < 1 || static_cast<size_t>(listIndex) > list_.size()) return false;
  const std::string& number = list_[static_cast<size_t>(listIndex - 1)].slotNumber;
  // The number came from the server: only decimal digits go back.
  if (number.empty() || number.size() > 9 || number.find_first_not_of("0123456789") != std::string::npos) return false;
  const std::string url =
      platform::Format("%s?MODE=DELETE_SLOT&APP_SESSION_ID=%s&SLOT_NUM=%d", GatewayPath(context_).c_str(),
                       UrlEscape(session_.appSessionId).c_str(), std::stoi(number));
  // Only an exact "1", after trimming, counts as deleted; the view is refreshed only then.
  if (platform::Trim(ServiceRequest(context_, url, kDeleteTag)) != "1") return false;
  host_.RefreshSlotView();
  return true;
}

bool ServerSlots::GetServerQuota(std::string& used, std::string& total) {
  // Sent to the record server from the session rather than to the context's message server.
  const ServiceTarget record{session_.record.host, session_.record.port, true};
  const std::string reply = platform::Trim(ServiceRequest(
      context_, platform::Format("/get_user_quota.qln?user_seq=%s", UrlEscape(session_.userSeq).c_str()), kQuotaTag,
      record));
  const std::vector<std::string> fields = SplitReply(reply, kFieldSeparator);
  // An empty reply splits into a single element, so the field count alone would also reject it.
  // Example: "120" 7 "500" gives used "120" and total "500".
  if (reply.empty() || fields.size() < 2) return false;
  used = fields[0];
  total = fields[1];
  return true;
}

bool ServerSlots::SaveSlotDirect(int slotNumber, const std::string& title, int playSeconds,
                                 const std::string& songText) {
  // The title and the whole song text travel escaped in the query string of one request.
  const std::string url = platform::Format(
      "%s?MODE=SAVE_SLOT&APP_SESSION_ID=%s&SLOT_TITLE=%s&SLOT_NUM=%d&SLOT_PLAYTIME=%d&DATA=%s",
      GatewayPath(context_).c_str(), UrlEscape(session_.appSessionId).c_str(), UrlEscape(title).c_str(), slotNumber,
      playSeconds, UrlEscape(songText).c_str());
  return platform::Trim(ServiceRequest(context_, url, kTextTag)) == "1";
}

}  // namespace services
