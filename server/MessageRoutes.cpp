#include "server/MessageRoutes.h"

#include <httplib.h>

#include <optional>

#include "platform/Text.h"
#include "server/ListText.h"

namespace server {

namespace {

constexpr const char* kText = "text/plain; charset=utf-8";

using Handler = std::function<void(const httplib::Request&, httplib::Response&)>;

void Reply(httplib::Response& res, int status, const std::string& text) {
  res.status = status;
  res.set_content(text, kText);
}

// A decimal id parameter, or nullopt after answering 400.
std::optional<int64_t> DecimalParam(const httplib::Request& req, httplib::Response& res, const char* key) {
  const std::string text = req.get_param_value(key);
  const auto value = platform::IsDecimalDigits(text) ? platform::ParseDecimal(text) : std::nullopt;
  if (!value) Reply(res, 400, std::string(key) + " must be decimal digits\n");
  return value;
}

std::string IdNameList(const std::vector<IdAndName>& rows) {
  ListText list;
  for (const auto& row : rows) list.AddRecord({row.id, row.name});
  return list.text();
}

}  // namespace

MessageRoutes::MessageRoutes(ServiceStore& store, const SongFiles& songs, VersionPolicy version, ServiceLog& log)
    : store_(store), songs_(songs), version_(std::move(version)), log_(log) {}

void MessageRoutes::Register(httplib::Server& http) {
  auto both = [&http](const std::string& pattern, Handler handler) {
    http.Get(pattern, handler);
    http.Post(pattern, handler);
  };

  both("/Gateway.php", [this](const httplib::Request& req, httplib::Response& res) {
    const std::string mode = req.get_param_value("MODE");
    if (mode == "START") {
      const std::string site = req.get_param_value("SITE");
      if (site != "KOR" && site != "ENG") return Reply(res, 400, "SITE must be KOR or ENG\n");
      return Reply(res, 200, store_.StartSession(site));
    }
    if (mode == "CONTEST_RBW") {
      const auto contest = DecimalParam(req, res, "CONTEST_NUM");
      if (!contest) return;
      const auto file = store_.ContestSongFile(*contest);
      if (!file) return Reply(res, 404, "no such contest\n");
      return Reply(res, 200, *file);
    }
    if (mode == "RBWDATA") {
      auto bytes = songs_.Read(req.get_param_value("RBWNAME"));
      if (!bytes) return Reply(res, 404, "no such song file\n");
      res.set_content(*bytes, "application/octet-stream");
      return;
    }
    log_.Write(LogLevel::Debug, "Gateway.php: unknown MODE " + mode);
    Reply(res, 400, "unknown MODE\n");
  });

  both("/msgs/get_event_rbw_list.qln", [this](const httplib::Request& req, httplib::Response& res) {
    const auto event = DecimalParam(req, res, "ev");
    if (!event) return;
    ListText list;
    for (const auto& song : store_.EventSongs(*event)) {
      list.AddRecord({song.fileName, song.title, std::to_string(song.genreId), std::to_string(song.tempoId)});
    }
    Reply(res, 200, list.text());
  });

  both("/msgs/appver.qln", [this](const httplib::Request& req, httplib::Response& res) {
    Reply(res, 200, version_.Reply(req.get_param_value("ver")));
  });

  both("/msgs/gasa_cate.qln", [this](const httplib::Request& req, httplib::Response& res) {
    const auto language = DecimalParam(req, res, "language");
    if (!language) return;
    Reply(res, 200, IdNameList(store_.LyricCategories(*language)));
  });

  both("/msgs/gasa_title.qln", [this](const httplib::Request& req, httplib::Response& res) {
    const auto category = DecimalParam(req, res, "cid");
    if (!category) return;
    Reply(res, 200, IdNameList(store_.LyricTitles(*category)));
  });

  both("/msgs/gasa_content.qln", [this](const httplib::Request& req, httplib::Response& res) {
    const auto id = DecimalParam(req, res, "id");
    if (!id) return;
    const auto lyric = store_.FindLyric(*id);
    if (!lyric) return Reply(res, 404, "no such lyric\n");
    Reply(res, 200, WithoutSeparators(lyric->title) + kFieldSeparator + WithoutSeparators(lyric->text));
  });
}

}  // namespace server
