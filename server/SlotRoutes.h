// The song slots of a logged-in user (slots 1..slotCount).
// Program session form (Gateway.php, APP_SESSION_ID):
//   MODE=SLOT_LIST                 one record per slot: title, saved date
//                                  ("YYYY.MM.DD"), slot number, play time
//                                  ("m:ss"); an empty slot is titled
//                                  "(empty)" (English) or "(비어있음)"
//   MODE=LOAD_SLOT&SLOT_NUM        English session: the song text, percent-
//                                  escaped; otherwise the protected bytes
//   MODE=SAVE_SLOT&SLOT_TITLE&SLOT_NUM&SLOT_PLAYTIME&DATA   (English: the
//                                  song text form-encoded) or the same fields
//                                  multipart with the protected song as the
//                                  file field "data"            -> "1"
//   MODE=DELETE_SLOT&SLOT_NUM      -> "1" (the slot's takes go too)
// user_seq form (other site areas; the user must have a live session from
// the same address):
//   /msgs/SlotList2.qln?user_seq&language
//   /msgs/LoadSlot_byseq.qln?user_seq&slot&language
//   /msgs/SaveSlot_byseq.qln  multipart: language, title, user_seq, slot,
//                                        musiclength, data (file)  -> "1"
// Refusals are what the program treats as failure: an empty list or load,
// "0" for save and delete. Song data over the size limit gets 413.
#pragma once

#include <filesystem>

#include "server/AccountPolicy.h"
#include "server/AccountStore.h"
#include "server/RouteSupport.h"
#include "server/ServiceLog.h"
#include "server/SessionGate.h"

namespace server {

class SlotRoutes {
 public:
  SlotRoutes(AccountStore& store, SessionGate& gate, const AccountPolicy& policy, std::filesystem::path recordings,
             ServiceLog& log);

  void Register(httplib::Server& http, GatewayModes& modes);

 private:
  std::string ListText(int64_t userSeq, bool english);
  void Load(int64_t userSeq, int64_t slot, bool english, httplib::Response& res);
  // Stores the slot; replies "1", "0" or 413.
  void Save(int64_t userSeq, const RequestForm& form, const char* titleField, const char* slotField,
            const char* playField, httplib::Response& res);
  void DeleteTakes(int64_t userSeq, int64_t slot);

  AccountStore& store_;
  SessionGate& gate_;
  const AccountPolicy& policy_;
  std::filesystem::path recordings_;
  ServiceLog& log_;
};

// "YYYY.MM.DD" of Unix seconds (UTC) and "m:ss" of a play time.
std::string SlotDate(int64_t seconds);
std::string PlayTime(int64_t seconds);

}  // namespace server
