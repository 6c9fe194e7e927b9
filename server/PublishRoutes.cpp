/*
 * Serves the program's publishing upload, its gateway modes, and the public HTML pages that list
 * songs and users. Upload writes a song row first to obtain its id, stores the MP3 in songFolder_
 * as "<id>.mp3", then records that file name, and the /songs/ route serves these files back. Pages
 * are built from AccountStore and ServiceStore lookups, with titles, names, genres and contest
 * file names passed through HtmlEscape. Register installs every handler on the httplib server and
 * on GatewayModes.
 */
#include "server/PublishRoutes.h"

#include <httplib.h>

#include <fstream>
#include <iterator>

#include "platform/Text.h"
#include "server/HtmlPage.h"
#include "server/SafePath.h"
#include "server/SlotRoutes.h"

namespace server {

namespace {

std::string SongLink(const PublishedSong& song) {
  return "<a href=\"/song/" + std::to_string(song.songId) + "\">" + HtmlEscape(song.title) + "</a>";
}

// Only paths of this site: no scheme, no host, no "//".
bool IsLocalPath(const std::string& path) {
  return path.starts_with("/") && !path.starts_with("//") && path.find('\\') == std::string::npos &&
         path.find_first_of("\r\n") == std::string::npos;
}

}  // namespace

PublishRoutes::PublishRoutes(AccountStore& accounts, ServiceStore& content, SessionGate& gate,
                             const AccountPolicy& policy, std::filesystem::path songFolder, ServiceLog& log)
    : accounts_(accounts),
      content_(content),
      gate_(gate),
      policy_(policy),
      songFolder_(std::move(songFolder)),
      log_(log) {}

// An ID3 prefix is accepted at any length; otherwise four bytes are needed, the first 0xFF and the
// top three bits of the second set, so FF FB passes and FF 1B fails.
bool PublishRoutes::LooksLikeMp3(std::string_view bytes) {
  if (bytes.starts_with("ID3")) return true;
  return bytes.size() >= 4 && static_cast<unsigned char>(bytes[0]) == 0xff &&
         (static_cast<unsigned char>(bytes[1]) & 0xe0) == 0xe0;
}

std::string PublishRoutes::SongList(const std::vector<PublishedSong>& songs) {
  if (songs.empty()) return "<p>No songs yet.</p>";
  std::string list = "<ul>";
  for (const PublishedSong& song : songs) {
    list += "<li>" + SongLink(song) + " by <a href=\"/user/" + std::to_string(song.userSeq) + "\">" +
            HtmlEscape(song.userName) + "</a> (" + SlotDate(song.created) + ")</li>";
  }
  return list + "</ul>";
}

// An unknown id, including the 0 given by an unparsable route number, answers 404.
void PublishRoutes::SongPage(int64_t songId, httplib::Response& res) {
  const auto song = accounts_.FindSong(songId);
  if (!song) return ReplyPage(res, 404, "No such song", "<p>This song does not exist.</p>");
  const std::string id = std::to_string(song->songId);
  ReplyPage(res, 200, song->title,
            "<p>by <a href=\"/user/" + std::to_string(song->userSeq) + "\">" + HtmlEscape(song->userName) + "</a>" +
                (song->genre.empty() ? std::string() : ", " + HtmlEscape(song->genre)) + ", " +
                SlotDate(song->created) + "</p><audio controls preload=\"metadata\" src=\"/songs/" + id +
                ".mp3\"></audio><p><a href=\"/songs/" + id + ".mp3\" download>Download the MP3</a></p>");
}

// An empty heading uses the account name as the page title; slots are listed only when withSlots
// is set, which here is the session user's own page.
void PublishRoutes::UserPage(int64_t userSeq, const std::string& heading, bool withSlots, httplib::Response& res) {
  const auto account = accounts_.FindAccountBySeq(userSeq);
  if (!account) return ReplyPage(res, 404, "No such user", "<p>This user does not exist.</p>");
  std::string body = "<h2>Published songs</h2>" + SongList(accounts_.SongsOf(userSeq));
  if (withSlots) {
    body += "<h2>Song slots</h2><ul>";
    for (const SlotSummary& slot : accounts_.ListSlots(userSeq)) {
      body += "<li>" + std::to_string(slot.slot) + ". " + HtmlEscape(slot.title) + " (" + PlayTime(slot.playSeconds) +
              ", saved " + SlotDate(slot.saved) + ")</li>";
    }
    body += "</ul>";
  }
  ReplyPage(res, 200, heading.empty() ? account->name : heading, body);
}

void PublishRoutes::Upload(const httplib::Request& req, const RequestForm& form, httplib::Response& res) {
  const auto userSeq = DecimalField(form, "user_seq", 1);
  bool proved = false;
  if (userSeq) {
    const auto web = accounts_.FindWebSession(form.Get("websession"), gate_.Now() - policy_.webSessionSeconds);
    // Proof is either a web session not older than webSessionSeconds belonging to user_seq, or a
    // result from UserFromPeer for the form and the request's address.
    proved = (web && web->userSeq == *userSeq) || gate_.UserFromPeer(form, req.remote_addr).has_value();
  }
  if (!proved) return ReplyText(res, 200, "Please log in again before publishing.");
  // The slot must be a decimal from 0 to slotCount.
  const auto slot = DecimalField(form, "slot", 0, policy_.slotCount);
  const FormFile* file = form.File("exportfile");
  if (!slot) return ReplyText(res, 200, "The song's slot is missing.");
  if (!file || !LooksLikeMp3(file->content)) return ReplyText(res, 200, "The upload carries no MP3 file.");
  // The size is checked only after the bytes look like an MP3.
  if (file->content.size() > policy_.songMaxBytes) return ReplyText(res, 413, "The song file is too large.");
  // The title is trimmed and cut to 99 UTF-16 units; the genre below is cut to 40.
  std::string title = platform::CutToUtf16Units(platform::Trim(form.Get("title")), 99);
  if (title.empty()) title = "Untitled";

  PublishedSong song;
  song.userSeq = *userSeq;
  song.slot = *slot;
  song.title = title;
  song.genre = platform::CutToUtf16Units(platform::Trim(form.Get("jangre")), 40);
  song.created = gate_.Now();
  // The id names the file, so the row comes first and the file follows.
  song.fileName = "pending";
  const int64_t songId = accounts_.AddSong(song);
  const std::string fileName = std::to_string(songId) + ".mp3";
  // The file is named from the id just returned, and SetSongFile runs only after it is written.
  if (!WriteFileAtomically(songFolder_ / fileName, file->content)) {
    log_.Write(LogLevel::Error, "cannot store published song " + fileName);
    return ReplyText(res, 500, "The song could not be stored.");
  }
  accounts_.SetSongFile(songId, fileName);
  log_.Write(LogLevel::Info, "published song " + std::to_string(songId) + " of user " + std::to_string(*userSeq));
  // The program reads the new song id as the whole reply body.
  ReplyText(res, 200, std::to_string(songId));
}

void PublishRoutes::Register(httplib::Server& http, GatewayModes& modes) {
  modes.Add("EXPORT_CHECK", [this](const httplib::Request&, const RequestForm& form, httplib::Response& res) {
    const auto session = gate_.UserSession(form);
    const auto slot = DecimalField(form, "SLOT_NUM", 0, policy_.slotCount);
    // Answers "0" for no session, a bad slot, or a slot never published.
    if (!session || !slot) return ReplyText(res, 200, "0");
    const auto song = accounts_.SongIdForSlot(session->userSeq, *slot);
    ReplyText(res, 200, song ? std::to_string(*song) : "0");
  });
  modes.Add("CURRENT_CONTEST", [this](const httplib::Request&, const RequestForm&, httplib::Response& res) {
    const auto contests = content_.Contests();
    // The first contest from Contests counts as the current one; with none the reply is "0|".
    if (contests.empty()) return ReplyText(res, 200, "0|");
    ReplyText(res, 200, std::to_string(contests.front().first) + "|" + contests.front().second);
  });
  modes.Add("MYRIFFBOX", [this](const httplib::Request&, const RequestForm& form, httplib::Response& res) {
    const auto session = gate_.UserSession(form);
    if (!session) {
      return ReplyPage(res, 403, "My RiffBox", "<p>Please log in in RiffBox, or <a href=\"/login\">here</a>.</p>");
    }
    UserPage(session->userSeq, "My RiffBox", true, res);
  });
  modes.Add("EXPORT", [this](const httplib::Request&, const RequestForm& form, httplib::Response& res) {
    const auto songId = DecimalField(form, "SONG_NUM", 1);
    const auto song = songId ? accounts_.FindSong(*songId) : std::nullopt;
    if (!song) return ReplyPage(res, 404, "Publishing", "<p>This song is not on the site.</p>");
    ReplyPage(res, 200, "Your song is published",
              "<p>" + SongLink(*song) + " is on the site now.</p><audio controls preload=\"metadata\" src=\"/songs/" +
                  std::to_string(song->songId) + ".mp3\"></audio>");
  });
  modes.Add("TODAY_POPUP", [this](const httplib::Request&, const RequestForm&, httplib::Response& res) {
    std::string body = "<h2>New songs</h2>" + SongList(accounts_.LatestSongs(10));
    const auto contests = content_.Contests();
    if (!contests.empty()) {
      body += "<h2>Contest</h2><p><a href=\"/zb/contest_list.php\">Contest " + std::to_string(contests.front().first) +
              " is open.</a></p>";
    }
    ReplyPage(res, 200, "Today on RiffBox", body);
  });
  // The web gateway without a MODE forwards to a page of this site.
  modes.Add("", [](const httplib::Request&, const RequestForm& form, httplib::Response& res) {
    const std::string target = form.Get("req");
    if (!IsLocalPath(target)) return ReplyText(res, 400, "unknown MODE\n");
    // 303 makes the browser fetch the target with GET.
    res.status = 303;
    res.set_header("Location", target);
  });

  http.Post("/procfile/UploadUserSong.php", WithForm([this](const httplib::Request& req, const RequestForm& form,
                                                            httplib::Response& res) { Upload(req, form, res); }));
  // At most 18 digits always fits int64_t; a failed parse becomes 0 and so a 404 page.
  http.Get(R"(/song/(\d{1,18}))", [this](const httplib::Request& req, httplib::Response& res) {
    SongPage(platform::ParseDecimal(req.matches[1].str()).value_or(0), res);
  });
  http.Get(R"(/user/(\d{1,18}))", [this](const httplib::Request& req, httplib::Response& res) {
    UserPage(platform::ParseDecimal(req.matches[1].str()).value_or(0), "", false, res);
  });
  http.Get(R"(/songs/(\d{1,18})\.mp3)", [this](const httplib::Request& req, httplib::Response& res) {
    // The route already restricts the name to digits; a missing or unresolvable file answers 404.
    const auto file = ResolveFileInside(songFolder_, req.matches[1].str() + ".mp3");
    std::ifstream in;
    if (file) in.open(*file, std::ios::binary);
    if (!in.is_open()) return ReplyText(res, 404, "not found\n");
    // The whole file is read into memory as the response body.
    res.set_content(std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()), "audio/mpeg");
  });
  http.Get("/", [this](const httplib::Request&, httplib::Response& res) {
    ReplyPage(res, 200, "RiffBox",
              "<p>Make songs from ready-made blocks, then publish them here.</p><h2>New songs</h2>" +
                  SongList(accounts_.LatestSongs(20)));
  });
  http.Get("/zb/contest_list.php", [this](const httplib::Request&, httplib::Response& res) {
    std::string body = "<ul>";
    for (const auto& [number, file] : content_.Contests()) {
      // The file name is escaped both in the link and in its text.
      body += "<li>Contest " + std::to_string(number) + ": starting song <a href=\"/rbw/" + HtmlEscape(file) + "\">" +
              HtmlEscape(file) + "</a></li>";
    }
    ReplyPage(res, 200, "Contests", body + "</ul>");
  });
  http.Get("/Guide/Intro/", [](const httplib::Request&, httplib::Response& res) {
    ReplyPage(res, 200, "Guide",
              "<p>Pick a genre, a tempo and a key; lay out the song's parts and their chords; choose a variation "
              "and a tone for every instrument; add effects, lyrics and your own voice. Save the song in one of "
              "your 20 slots, then publish it to get its own page here.</p>");
  });
  http.Get("/_Component/FlvPlayer/_Swf/tutorial/", [](const httplib::Request&, httplib::Response& res) {
    ReplyPage(res, 200, "Tutorial",
              "<ol><li>Start a new song and choose a genre.</li><li>Add parts and set their chords.</li>"
              "<li>Try variations for each track and listen.</li><li>Save to a slot and publish.</li></ol>");
  });
}

}  // namespace server
