/*
 * Fetches lyric lists and single lyrics from the message server and splits the replies into
 * fields. Each call sends one ServiceRequest; list replies go through ParseIdNameList, which fills
 * ids and names index for index, so both vectors always have the same length.
 */
#include "services/LyricsService.h"

#include "platform/Text.h"
#include "services/ReplyFields.h"
#include "services/ServiceRequest.h"

namespace services {

IdNameList ParseIdNameList(const std::string& reply) {
  IdNameList list;
  if (reply.empty()) return list;
  for (const std::string& record : SplitReply(reply, kRecordSeparator)) {
    std::vector<std::string> fields = SplitReply(record, kFieldSeparator);
    // A record with fewer than two fields is dropped whole, so ids and names never get out of
    // step.
    if (fields.size() < 2) continue;
    list.ids.push_back(std::move(fields[0]));
    list.names.push_back(std::move(fields[1]));
  }
  return list;
}

IdNameList GetLyricCategories(const ServiceContext& context, int languageIndex) {
  return ParseIdNameList(ServiceRequest(context, platform::Format("/msgs/gasa_cate.qln?language=%d", languageIndex), 0));
}

IdNameList GetLyricTitles(const ServiceContext& context, const std::string& categoryId, int languageIndex) {
  // The id comes from the UI and is inserted into a form body unescaped.
  if (!platform::IsDecimalDigits(categoryId)) return {};
  return ParseIdNameList(ServiceRequest(
      context, platform::Format("/msgs/gasa_title.qln?cid=%s&language=%d", categoryId.c_str(), languageIndex), 0));
}

std::optional<std::pair<std::string, std::string>> GetLyric(const ServiceContext& context,
                                                            const std::string& lyricId, int languageIndex) {
  // The same digits check as GetLyricTitles; no request is sent for a rejected id.
  if (!platform::IsDecimalDigits(lyricId)) return std::nullopt;
  const std::string reply = ServiceRequest(
      context, platform::Format("/msgs/gasa_content.qln?id=%s&language=%d", lyricId.c_str(), languageIndex), 0);
  if (reply.empty()) return std::nullopt;
  std::vector<std::string> fields = SplitReply(reply, kFieldSeparator);
  if (fields.size() < 2) return std::nullopt;
  // Fields past the second are ignored.
  return std::make_pair(std::move(fields[0]), std::move(fields[1]));
}

}  // namespace services
