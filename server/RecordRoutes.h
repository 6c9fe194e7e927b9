// The record server: recorded vocal takes that belong to a saved slot.
// Every request names the user by user_seq; it counts only while the user
// has a live program session from the same address.
//   isavail_quota.qln?user_seq&quata=KiB&language  "1" room, "0" none
//   getpass.qln?user_seq&language          a one-time pass (16 hex digits,
//                                          valid 10 minutes, one upload)
//   save_rec_file.qln  multipart: user_seq, slotnumber, passvalue, recfile0..N
//        passvalue = MD5 hex of pass + "@" + the shared word. Each file is
//        stored under its own (reduced) name, which must start with the
//        user_seq and "_", at /recfiles/<(n/1000)%1000>/<n%1000>/<name>;
//        the slot's earlier takes are replaced. "1" stored, "0" refused.
//   get_user_quota.qln?user_seq           used KiB, character 7, total KiB
#pragma once

#include <filesystem>

#include "server/AccountPolicy.h"
#include "server/AccountStore.h"
#include "server/RouteSupport.h"
#include "server/ServiceLog.h"
#include "server/SessionGate.h"

namespace server {

class RecordRoutes {
 public:
  RecordRoutes(AccountStore& store, SessionGate& gate, const AccountPolicy& policy, std::filesystem::path recordings,
               ServiceLog& log);

  void Register(httplib::Server& http);

  // The stream path of a stored take ("a/b/name"), or "" for a name that
  // does not start with the user's number.
  static std::string TakePath(int64_t userSeq, const std::string& safeName);

 private:
  void SaveTakes(const httplib::Request& req, const RequestForm& form, httplib::Response& res);

  AccountStore& store_;
  SessionGate& gate_;
  const AccountPolicy& policy_;
  std::filesystem::path recordings_;
  ServiceLog& log_;
};

}  // namespace server
