/*
 * Fills the mode table and the HTTP server with the message service's handlers. Each handler reads
 * its form, asks the store, the song files or the version policy, and replies with text or list
 * text. The gateway handler looks MODE up in the shared table, so modes added by other route
 * families are dispatched through it too. Whenever DecimalParam returns nullopt it has already
 * answered 400, so handlers just return.
 */
#include "server/MessageRoutes.h"

#include <httplib.h>

#include <optional>

#include "platform/Text.h"
#include "server/ListText.h"
#include "server/RouteSupport.h"

namespace server {

namespace {

// A decimal id field, or nullopt after answering 400.
std::optional<int64_t> DecimalParam(const RequestForm& form, httplib::Response& res, const char* key) {
  const auto value = DecimalField(form, key);
  // The key is echoed in the reply, e.g. "ev must be decimal digits".
  if (!value) ReplyText(res, 400, std::string(key) + " must be decimal digits\n");
  return value;
}

std::string IdNameList(const std::vector<IdAndName>& rows) {
  ListText list;
  // Each row becomes one two-field record: the id, then the name.
  for (const auto& row : rows) list.AddRecord({row.id, row.name});
  return list.text();
}

}  // namespace

MessageRoutes::MessageRoutes(ServiceStore& store, const SongFiles& songs, VersionPolicy version, ServiceLog& log)
    : store_(store), songs_(songs), version_(std::move(version)), log_(log) {}

void MessageRoutes::Register(httplib::Server& http, GatewayModes& modes) {
  modes.Add("CONTEST_RBW", [this](const httplib::Request&, const RequestForm& form, httplib::Response& res) {
    const auto contest = DecimalParam(form, res, "CONTEST_NUM");
    if (!contest) return;
    const auto file = store_.ContestSongFile(*contest);
    if (!file) return ReplyText(res, 404, "no such contest\n");
    ReplyText(res, 200, *file);
  });
  modes.Add("RBWDATA", [this](const httplib::Request&, const RequestForm& form, httplib::Response& res) {
    auto bytes = songs_.Read(form.Get("RBWNAME"));
    // When Read returns nullopt, no file has that name and the reply is 404. Otherwise the bytes
    // go out unchanged.
    if (!bytes) return ReplyText(res, 404, "no such song file\n");
    res.set_content(*bytes, "application/octet-stream");
  });

  // Captures modes by reference, which is why Register needs the table to outlive the server. The
  // same handler serves both Gateway paths.
  auto gateway = [this, &modes](const httplib::Request& req, const RequestForm& form, httplib::Response& res) {
    const std::string mode = form.Get("MODE");
    if (modes.Dispatch(mode, req, form, res)) return;
    // Only the first 64 characters of MODE are logged, which keeps each log line bounded.
    log_.Write(LogLevel::Debug, "Gateway.php: unknown MODE " + mode.substr(0, 64));
    ReplyText(res, 400, "unknown MODE\n");
  };
  RegisterGetPost(http, "/Gateway.php", gateway);
  RegisterGetPost(http, "/APP/Gateway.php", gateway);

  RegisterGetPost(http, "/msgs/get_event_rbw_list.qln",
                  [this](const httplib::Request&, const RequestForm& form, httplib::Response& res) {
                    const auto event = DecimalParam(form, res, "ev");
                    if (!event) return;
                    ListText list;
                    // Fields go in the order file name, title, genre id, tempo id. An event with
                    // no songs gives an empty body with status 200.
                    for (const auto& song : store_.EventSongs(*event)) {
                      list.AddRecord({song.fileName, song.title, std::to_string(song.genreId),
                                      std::to_string(song.tempoId)});
                    }
                    ReplyText(res, 200, list.text());
                  });

  RegisterGetPost(http, "/msgs/appver.qln",
                  [this](const httplib::Request&, const RequestForm& form, httplib::Response& res) {
                    // Only ver is read; the language and isweb parameters in the query are not
                    // used by this handler.
                    ReplyText(res, 200, version_.Reply(form.Get("ver")));
                  });

  RegisterGetPost(http, "/msgs/gasa_cate.qln",
                  [this](const httplib::Request&, const RequestForm& form, httplib::Response& res) {
                    const auto language = DecimalParam(form, res, "language");
                    if (!language) return;
                    ReplyText(res, 200, IdNameList(store_.LyricCategories(*language)));
                  });

  RegisterGetPost(http, "/msgs/gasa_title.qln",
                  [this](const httplib::Request&, const RequestForm& form, httplib::Response& res) {
                    // Only cid selects the titles; the language parameter is not read here.
                    const auto category = DecimalParam(form, res, "cid");
                    if (!category) return;
                    ReplyText(res, 200, IdNameList(store_.LyricTitles(*category)));
                  });

  RegisterGetPost(http, "/msgs/gasa_content.qln",
                  [this](const httplib::Request&, const RequestForm& form, httplib::Response& res) {
                    const auto id = DecimalParam(form, res, "id");
                    if (!id) return;
                    const auto lyric = store_.FindLyric(*id);
                    if (!lyric) return ReplyText(res, 404, "no such lyric\n");
                    // The reply is a bare pair: the title, one field separator, then the text.
                    // Unlike ListText output, it has no trailing field separator and no record
                    // separator.
                    ReplyText(res, 200,
                              WithoutSeparators(lyric->title) + kFieldSeparator + WithoutSeparators(lyric->text));
                  });
}

}  // namespace server
