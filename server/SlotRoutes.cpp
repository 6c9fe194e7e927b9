/*
 * Serves a user's numbered song slots through gateway modes keyed by a program session, and
 * through user_seq paths that need a live session from the same address. Both kinds of route
 * resolve the user through SessionGate and then share ListText, Load and Save, which read and
 * write slots through AccountStore. Deleting a slot also removes its recorded takes from the store
 * and from the recordings folder.
 */
#include "server/SlotRoutes.h"

#include <httplib.h>

#include <ctime>

#include "platform/Text.h"
#include "server/ListText.h"

namespace server {

namespace {

constexpr const char* kBinary = "application/octet-stream";

}  // namespace

std::string SlotDate(int64_t seconds) {
  const std::time_t time = static_cast<std::time_t>(seconds);
  std::tm parts{};
  // Uses UTC calendar fields; 0 seconds gives "1970.01.01".
  gmtime_r(&time, &parts);
  return platform::Format("%04d.%02d.%02d", parts.tm_year + 1900, parts.tm_mon + 1, parts.tm_mday);
}

std::string PlayTime(int64_t seconds) {
  // Minutes are not capped at 59: 125 gives "2:05" and 3600 gives "60:00".
  return platform::Format("%lld:%02lld", static_cast<long long>(seconds / 60), static_cast<long long>(seconds % 60));
}

SlotRoutes::SlotRoutes(AccountStore& store, SessionGate& gate, const AccountPolicy& policy,
                       std::filesystem::path recordings, ServiceLog& log)
    : store_(store), gate_(gate), policy_(policy), recordings_(std::move(recordings)), log_(log) {}

std::string SlotRoutes::ListText(int64_t userSeq, bool english) {
  const auto stored = store_.ListSlots(userSeq);
  server::ListText list;
  auto next = stored.begin();
  // Walks slot numbers 1..slotCount alongside the stored rows and assumes those rows are sorted by
  // ascending slot; rows numbered below the current slot are skipped. With slotCount 3 and only
  // slot 2 stored, the list is empty, slot 2, empty.
  for (int64_t slot = 1; slot <= policy_.slotCount; ++slot) {
    while (next != stored.end() && next->slot < slot) ++next;
    if (next != stored.end() && next->slot == slot) {
      list.AddRecord({WithoutSeparators(next->title), SlotDate(next->saved), std::to_string(slot),
                      PlayTime(next->playSeconds)});
    } else {
      list.AddRecord({english ? "(empty)" : "(비어있음)", "", std::to_string(slot), ""});
    }
  }
  return list.text();
}

void SlotRoutes::Load(int64_t userSeq, int64_t slot, bool english, httplib::Response& res) {
  const auto data = store_.LoadSlot(userSeq, slot);
  // A missing slot gets 200 with an empty body, which the program reads as failure.
  if (!data) return ReplyText(res, 200, "");
  // A slot holds the form its saver sent; the other edition cannot read it.
  if (english) return ReplyText(res, 200, data->kind == SlotKind::SongText ? PercentEncode(data->bytes) : "");
  // Non-English sessions get only protected bytes, sent as raw binary; a song-text slot yields an
  // empty body.
  if (data->kind != SlotKind::Protected) return res.set_content("", kBinary);
  res.set_content(data->bytes, kBinary);
}

void SlotRoutes::Save(int64_t userSeq, const RequestForm& form, const char* titleField, const char* slotField,
                      const char* playField, httplib::Response& res) {
  // A missing or out-of-range slot, a blank title or empty data all reply "0"; a play time that is
  // missing or outside 0..86400 seconds is stored as 0.
  const auto slot = DecimalField(form, slotField, 1, policy_.slotCount);
  const std::string title = platform::Trim(form.Get(titleField));
  const auto play = DecimalField(form, playField, 0, 24 * 3600);
  SlotData data;
  // An uploaded file named "data" wins over a "DATA" form field when both are sent.
  if (const FormFile* file = form.File("data")) {
    data = {SlotKind::Protected, file->content};
  } else if (form.Has("DATA")) {
    data = {SlotKind::SongText, form.Get("DATA")};
  }
  if (!slot || title.empty() || data.bytes.empty()) return ReplyText(res, 200, "0");
  // Size is checked after emptiness, so only non-empty data can get 413.
  if (data.bytes.size() > policy_.slotMaxBytes) return ReplyText(res, 413, "song data too large\n");
  // The title is cut to 99 UTF-16 units; the save time comes from the gate's clock, which tests
  // can move.
  store_.SaveSlot(userSeq, *slot, platform::CutToUtf16Units(title, 99), play.value_or(0), data, gate_.Now());
  ReplyText(res, 200, "1");
}

void SlotRoutes::DeleteTakes(int64_t userSeq, int64_t slot) {
  for (const StoredTake& take : store_.RemoveTakes(userSeq, slot)) {
    std::error_code ignored;
    // The error_code overload does not throw, so a file that cannot be removed does not stop the
    // remaining takes.
    std::filesystem::remove(recordings_ / take.path, ignored);
  }
}

void SlotRoutes::Register(httplib::Server& http, GatewayModes& modes) {
  modes.Add("SLOT_LIST", [this](const httplib::Request&, const RequestForm& form, httplib::Response& res) {
    const auto session = gate_.UserSession(form);
    if (!session) return ReplyText(res, 200, "");
    ReplyText(res, 200, ListText(session->userSeq, session->site == "ENG"));
  });
  modes.Add("LOAD_SLOT", [this](const httplib::Request&, const RequestForm& form, httplib::Response& res) {
    const auto session = gate_.UserSession(form);
    const auto slot = DecimalField(form, "SLOT_NUM", 1, policy_.slotCount);
    if (!session || !slot) return ReplyText(res, 200, "");
    Load(session->userSeq, *slot, session->site == "ENG", res);
  });
  modes.Add("SAVE_SLOT", [this](const httplib::Request&, const RequestForm& form, httplib::Response& res) {
    const auto session = gate_.UserSession(form);
    if (!session) return ReplyText(res, 200, "0");
    Save(session->userSeq, form, "SLOT_TITLE", "SLOT_NUM", "SLOT_PLAYTIME", res);
  });
  modes.Add("DELETE_SLOT", [this](const httplib::Request&, const RequestForm& form, httplib::Response& res) {
    const auto session = gate_.UserSession(form);
    const auto slot = DecimalField(form, "SLOT_NUM", 1, policy_.slotCount);
    if (!session || !slot) return ReplyText(res, 200, "0");
    // Takes are removed whether or not a slot row existed; the reply reports only the slot
    // deletion.
    const bool deleted = store_.DeleteSlot(session->userSeq, *slot);
    DeleteTakes(session->userSeq, *slot);
    ReplyText(res, 200, deleted ? "1" : "0");
  });

  RegisterGetPost(http, "/msgs/SlotList2.qln",
                  [this](const httplib::Request& req, const RequestForm& form, httplib::Response& res) {
                    const auto user = gate_.UserFromPeer(form, req.remote_addr);
                    if (!user) return ReplyText(res, 200, "");
                    // On this path, language "1" selects the English list.
                    ReplyText(res, 200, ListText(*user, form.Get("language") == "1"));
                  });
  RegisterGetPost(http, "/msgs/LoadSlot_byseq.qln",
                  [this](const httplib::Request& req, const RequestForm& form, httplib::Response& res) {
                    const auto user = gate_.UserFromPeer(form, req.remote_addr);
                    const auto slot = DecimalField(form, "slot", 1, policy_.slotCount);
                    if (!user || !slot) return res.set_content("", kBinary);
                    // Always loads as the non-English edition, so only protected bytes come back.
                    Load(*user, *slot, false, res);
                  });
  RegisterGetPost(http, "/msgs/SaveSlot_byseq.qln",
                  [this](const httplib::Request& req, const RequestForm& form, httplib::Response& res) {
                    const auto user = gate_.UserFromPeer(form, req.remote_addr);
                    if (!user) return ReplyText(res, 200, "0");
                    Save(*user, form, "title", "slot", "musiclength", res);
                  });
}

}  // namespace server
