/*
 * Picks a starting song and loads it. The style list is built from the content catalogs, with an
 * event list fetched for the event kind. A song file is chosen by list entry, at random, by tempo
 * or by contest number, and LoadFile fetches its bytes, loads them and fixes the header's title
 * and genre. Every fetch goes through fetch_, which the constructor sets to route each URL to a
 * service request with a log tag. Playback and previews stop before each load, and Report turns a
 * failed result into an error message.
 */
#include "engine/StartingSongs.h"

#include "content/CppSQLite3Exception.h"
#include "content/ListText.h"
#include "content/SoundNames.h"
#include "engine/CEngineMain.h"
#include "engine/PreviewRequests.h"
#include "platform/Text.h"
#include "services/ServiceRequest.h"
#include "services/ServiceSettings.h"
#include "settings/MessageCatalog.h"
#include "settings/MessageKeys.h"
#include "settings/MessageReporter.h"

namespace engine {
namespace {

// Request tags of the service log.
constexpr int kTagSongFile = 3001;
constexpr int kTagContest = 3002;
constexpr int kTagEventList = 3003;

// Non-empty and ASCII digits only: "042" passes, "" and "4a" do not.
bool IsDigits(const std::string& text) {
  return !text.empty() && text.find_first_not_of("0123456789") == std::string::npos;
}

bool EndsWith(const std::string& text, std::string_view end) {
  return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// Returned by reference when there are no catalogs, so callers always get a list to read.
const std::vector<content::StyleListEntry> kNoEntries;

}  // namespace

// The name is appended to "/rbw/" by LoadFile. Accepted names are at most 200 bytes, with no
// control bytes, path separators, spaces or URL signs; "song.rbw" passes and "a b.rbw" fails,
// while bytes above 0x7F are allowed.
bool IsPlainSongFileName(const std::string& name) {
  if (name.empty() || name == "." || name == ".." || name.size() > 200) return false;
  for (const char c : name) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7F) return false;
    if (c == '/' || c == '\\' || c == '?' || c == '#' || c == '%' || c == '&' || c == ' ' || c == '+') return false;
  }
  return true;
}

StartingSongs::StartingSongs(CEngineMain& engine) : engine_(engine) {
  // Gateway URLs are requested as text, and an empty reply counts as a failure. rfind("/rbw/", 0)
  // == 0 is a prefix test, and it picks the song-file tag over the event-list tag.
  fetch_ = [this](const std::string& url) -> std::optional<std::string> {
    services::ServiceContext context;
    context.messageServer = engine_.MessageServer();
    context.reporter = engine_.ServiceErrors();
    if (url.find("Gateway.php") != std::string::npos) {
      std::string text = services::ServiceRequest(context, url, kTagContest);
      if (text.empty()) return std::nullopt;
      return text;
    }
    return services::ServiceRequestBytes(context, url, url.rfind("/rbw/", 0) == 0 ? kTagSongFile : kTagEventList);
  };
}

const std::vector<content::StyleListEntry>& StartingSongs::BuildList(int kind) {
  content::ContentCatalogs* catalogs = engine_.Catalogs();
  if (catalogs == nullptr) return kNoEntries;
  std::string eventList;
  // The event list is fetched only for an all-digit event number; a failed fetch leaves it empty.
  if (kind == static_cast<int>(StartingKind::Event)) {
    const std::string eventNo = engine_.Song().header.eventNo;
    if (IsDigits(eventNo)) eventList = Fetch("/msgs/get_event_rbw_list.qln?ev=" + eventNo).value_or("");
  }
  try {
    catalogs->RebuildStyleList(kind, engine_.Song().header.style.tempoId, eventList);
  } catch (const CppSQLite3Exception&) {
    catalogs->RebuildStyleList(static_cast<int>(StartingKind::Event), "", "");  // an empty list
  }
  // The reference points into the catalogs and shows the next rebuild as well.
  return catalogs->StyleList();
}

const std::vector<content::StyleListEntry>& StartingSongs::List() const {
  const content::ContentCatalogs* catalogs = engine_.Catalogs();
  return catalogs != nullptr ? catalogs->StyleList() : kNoEntries;
}

std::vector<std::string> StartingSongs::TemposOfGenre(const std::string& genreId) const {
  std::vector<std::string> tempos;
  if (engine_.Queries() == nullptr) return tempos;
  try {
    // Each non-empty row gives its first column. A database exception keeps whatever was collected
    // before it.
    for (const content::ListRow& row : content::ParseListText(engine_.Queries()->SongFileTempos(genreId)))
      if (!row.empty()) tempos.push_back(row[0]);
  } catch (const CppSQLite3Exception&) {
  }
  return tempos;
}

// Gives "styleId|tempo:bpm,tempo:bpm"; a tempo with no BPM is left out. Style "12" with tempo "3"
// at "120" and tempo "4" unknown gives "12|3:120". It also remembers the genre name for
// PreviewTempo.
std::string StartingSongs::TempoChoices(int index) {
  const auto& list = List();
  if (index < 0 || index >= static_cast<int>(list.size())) return {};
  const CData_TempStyle& style = list[static_cast<size_t>(index)].style;
  genreName_ = style.name;
  std::string text = style.styleId + '|';
  bool first = true;
  for (const std::string& tempo : TemposOfGenre(style.styleId)) {
    const std::string bpm = engine_.Catalogs() != nullptr ? engine_.Catalogs()->BpmOfTempo(tempo) : std::string();
    if (bpm.empty()) continue;
    if (!first) text += ',';
    first = false;
    text += tempo + ':' + bpm;
  }
  return text;
}

std::optional<StartingSongs::Pick> StartingSongs::PickSongOfGenre(const std::string& genreId,
                                                                  const std::string& tempoId) {
  content::CatalogQueries* queries = engine_.Queries();
  if (queries == nullptr) return std::nullopt;
  std::vector<std::string> tempos;
  // Tempos are tried in order: the requested one, the song's own, then every tempo of the genre. A
  // repeat is simply tried again, and the first row with two columns wins.
  if (!tempoId.empty()) tempos.push_back(tempoId);
  const std::string& songTempo = engine_.Song().header.style.tempoId;
  if (!songTempo.empty()) tempos.push_back(songTempo);
  for (const std::string& tempo : TemposOfGenre(genreId)) tempos.push_back(tempo);
  try {
    for (const std::string& tempo : tempos) {
      const std::vector<content::ListRow> rows = content::ParseListText(queries->RandomSongFile(genreId, tempo));
      if (!rows.empty() && rows[0].size() >= 2) return Pick{rows[0][0], rows[0][1]};
    }
  } catch (const CppSQLite3Exception&) {
  }
  return std::nullopt;
}

StartingLoad StartingSongs::LoadEntry(StartingKind kind, int position) {
  StopPlaybackAndPreview();
  const auto& list = List();
  if (position < 0 || position >= static_cast<int>(list.size())) {
    Report(StartingLoad::NoSuchEntry);
    return StartingLoad::NoSuchEntry;
  }
  const content::StyleListEntry entry = list[static_cast<size_t>(position)];
  std::optional<Pick> pick;
  std::string title;
  // Older and sample songs (the remake list) and event songs named by file
  // are loaded as listed; a genre entry starts a random song of the genre.
  if (kind == StartingKind::OldSong || kind == StartingKind::Sample || EndsWith(entry.style.name, ".rbw")) {
    pick = Pick{"", entry.style.name};
    if (kind == StartingKind::Sample)
      title = !entry.displayTexts.empty() && !entry.displayTexts[0].empty() ? entry.displayTexts[0] : entry.style.name;
  } else if (EndsWith(entry.style.styleId, ".rbw")) {
    // An entry whose style id names a .rbw file loads that file.
    pick = Pick{"", entry.style.styleId};
  } else {
    pick = PickSongOfGenre(entry.style.styleId, entry.style.tempoId);
  }
  if (!pick) {
    Report(StartingLoad::NoSongFile);
    return StartingLoad::NoSongFile;
  }
  genreName_ = entry.style.name;
  return LoadFile(*pick, title);
}

StartingLoad StartingSongs::LoadRandom() {
  StopPlaybackAndPreview();
  std::optional<Pick> pick;
  try {
    if (engine_.Queries() != nullptr) {
      // Empty genre and tempo ask for any song file.
      const auto rows = content::ParseListText(engine_.Queries()->RandomSongFile("", ""));
      if (!rows.empty() && rows[0].size() >= 2) pick = Pick{rows[0][0], rows[0][1]};
    }
  } catch (const CppSQLite3Exception&) {
  }
  if (!pick) {
    Report(StartingLoad::NoSongFile);
    return StartingLoad::NoSongFile;
  }
  return LoadFile(*pick, "");
}

StartingLoad StartingSongs::LoadByTempo(const std::string& tempoId, const std::string& genreId) {
  StopPlaybackAndPreview();
  std::optional<Pick> pick;
  try {
    if (engine_.Queries() != nullptr) {
      const auto rows = content::ParseListText(engine_.Queries()->RandomSongFile(genreId, tempoId));
      if (!rows.empty() && rows[0].size() >= 2) pick = Pick{rows[0][0], rows[0][1]};
    }
  } catch (const CppSQLite3Exception&) {
  }
  if (!pick) {
    Report(StartingLoad::NoSongFile);
    return StartingLoad::NoSongFile;
  }
  return LoadFile(*pick, "");
}

StartingLoad StartingSongs::LoadContest(const std::string& contestNumber) {
  StopPlaybackAndPreview();
  // Only a numeric contest number is sent, and the trimmed reply is the file name, which LoadFile
  // still checks.
  if (!IsDigits(contestNumber)) {
    Report(StartingLoad::NoSongFile);
    return StartingLoad::NoSongFile;
  }
  services::ServiceContext context;
  context.messageServer = engine_.MessageServer();
  const std::optional<std::string> reply =
      Fetch(services::GatewayPath(context) + "?MODE=CONTEST_RBW&CONTEST_NUM=" + contestNumber);
  if (!reply) {
    Report(StartingLoad::FetchFailed);
    return StartingLoad::FetchFailed;
  }
  return LoadFile(Pick{"", platform::Trim(*reply)}, "");
}

StartingLoad StartingSongs::LoadFile(const Pick& pick, const std::string& titleOverride) {
  if (!IsPlainSongFileName(pick.fileName)) {
    Report(StartingLoad::NoSongFile);
    return StartingLoad::NoSongFile;
  }
  // Reset so that Report, on a fetch failure, judges only this request.
  services::g_serviceRequestInFlight = 0;
  const std::optional<std::string> bytes = Fetch("/rbw/" + pick.fileName);
  if (!bytes) {
    Report(StartingLoad::FetchFailed);
    return StartingLoad::FetchFailed;
  }
  // An empty reply shows the request-status error here and skips Report.
  if (bytes->empty()) {
    if (engine_.Messages() != nullptr)
      engine_.Messages()->ShowErrorMessage(settings::msg::kErrorRequestStatus, settings::Delivery::Send);
    return StartingLoad::FetchFailed;
  }
  // A failed load returns NotLoaded and shows no message from here.
  const song::SongLoadStatus status = engine_.LoadSongText(*bytes, song::SongDataForm::TextOrProtected);
  if (status != song::SongLoadStatus::Loaded) return StartingLoad::NotLoaded;

  song::SongHeader& header = engine_.Song().header;
  if (!titleOverride.empty()) header.title = titleOverride;
  // Only an all-digit genre id replaces the header's, and its name comes from the current list
  // when an entry matches.
  if (!pick.genreId.empty() && IsDigits(pick.genreId)) {
    header.style.styleId = pick.genreId;
    for (const content::StyleListEntry& entry : List())
      if (entry.style.styleId == pick.genreId) {
        header.style.name = entry.style.name;
        engine_.Pusher().Push("Flash_SetGenreText", {entry.style.name});
        break;
      }
  }
  // A blank title becomes the no-title message, from the catalog or its default text.
  if (platform::Trim(header.title).empty()) {
    const settings::MessageCatalog* texts = engine_.MessageTexts();
    header.title = texts != nullptr ? texts->LookupMessage(settings::msg::kNoTitle)
                                    : std::string(settings::msg::kNoTitle.defaultText);
  }
  engine_.Pusher().Push("Flash_SetTitleText", {header.title});
  // Marked unmodified after the header edits, so the new song counts as clean.
  engine_.Timeline().SetModified(false);
  engine_.Host().CloseSongPopup();
  return StartingLoad::Loaded;
}

void StartingSongs::PreviewEntry(int position) {
  const auto& list = List();
  if (position < 0 || position >= static_cast<int>(list.size())) return;
  const std::string& name = list[static_cast<size_t>(position)].style.name;
  genreName_ = name;
  // An empty name starts the preview with an empty path.
  StartPreview(engine_, name.empty() ? std::string() : content::PresongPath(name, content::PresongKind::Style));
}

void StartingSongs::PreviewTempo(const std::string& tempoId) {
  // The genre last listed, picked or previewed comes first, then the song's own; without both a
  // genre and a BPM the preview just stops.
  std::string genre = genreName_;
  if (genre.empty()) genre = engine_.Song().header.style.name;
  const std::string bpm = engine_.Catalogs() != nullptr ? engine_.Catalogs()->BpmOfTempo(tempoId) : std::string();
  if (genre.empty() || bpm.empty()) {
    StopPreview(engine_);
    return;
  }
  // The stored tempo samples are named "<genre name>_<BPM>".
  StartPreview(engine_, content::PresongPath(genre + "_" + bpm, content::PresongKind::Tempo));
}

void StartingSongs::StopPlaybackAndPreview() {
  // The stop is pushed only when something was playing, while the preview stops every time.
  if (engine_.playing) {
    engine_.Transport().Stop();
    engine_.Pusher().Push("Flash_MusicStop", {});
  }
  StopPreview(engine_);
}

void StartingSongs::Report(StartingLoad result) const {
  settings::MessageReporter* messages = engine_.Messages();
  if (messages == nullptr) return;
  // Loaded and NotLoaded show nothing; a missing entry and a missing file share one message.
  switch (result) {
    case StartingLoad::NoSuchEntry:
    case StartingLoad::NoSongFile:
      messages->ShowErrorMessage(settings::msg::kErrorNoSuchStartingSong, settings::Delivery::Send);
      break;
    case StartingLoad::FetchFailed:
      // A reply with a bad status was already reported by the request.
      if (services::g_serviceRequestInFlight == 0)
        messages->ShowErrorMessage(settings::msg::kErrorRequestOpen, settings::Delivery::Send);
      break;
    case StartingLoad::Loaded:
    case StartingLoad::NotLoaded:
      break;
  }
}

std::optional<std::string> StartingSongs::Fetch(const std::string& url) const {
  // With no fetch function set, every fetch fails.
  return fetch_ ? fetch_(url) : std::nullopt;
}

}  // namespace engine
