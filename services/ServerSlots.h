// Server song slots: the list, load, delete and quota conversations and the
// direct save of the English own-site service. Every call blocks the UI
// thread for one request (bounded by the context's time-outs). The other
// saves go through the save job (SlotSaveJob.h) behind the save dialog.
//
// Slot list reply: records separated by character 14, fields by character 7:
//   0 title ("\x0E" alone: a blank slot)   1 second column (for the UI)
//   2 slot number (missing: the record's one-based position)   3 fourth column
// Records of fewer than two fields are skipped.
#pragma once

#include <string>
#include <vector>

#include "services/ServiceContext.h"
#include "services/SessionRecord.h"
#include "settings/MessageKeys.h"

namespace services {

struct SlotEntry {
  std::string title;
  std::string column1;
  std::string slotNumber;
  std::string column3;
};

// What the slot operations need of the core. UI thread only.
class SlotHost {
 public:
  virtual ~SlotHost() = default;
  // Loads a song text (UTF-8) or protected song data as the song being
  // edited; false when it was not taken (the loader reports why).
  virtual bool LoadSongText(const std::string& text) = 0;
  virtual bool LoadProtectedSong(const std::string& bytes) = 0;
  virtual void ShowMessage(const settings::MessageKey& key) = 0;
  // The UI's slot view shows the list again.
  virtual void RefreshSlotView() = 0;
};

// Binary load replies of this many bytes or fewer are not songs.
inline constexpr size_t kMaxNonSongSlotBytes = 99;

std::vector<SlotEntry> ParseSlotList(const std::string& reply);

class ServerSlots {
 public:
  ServerSlots(const ServiceContext& context, const SessionRecord& session, SlotHost& host)
      : context_(context), session_(session), host_(host) {}

  // Requests the list; an empty reply leaves an empty list.
  const std::vector<SlotEntry>& GetSlotList();
  const std::vector<SlotEntry>& SlotList() const { return list_; }

  // True when the song was loaded; the current slot is then slotNumber.
  bool LoadSlot(int slotNumber);
  // listIndex is one-based into the last list; false when out of range or
  // the server did not answer "1".
  bool DeleteSlot(int listIndex);
  // The record server's used and total (texts); false leaves both as they were.
  bool GetServerQuota(std::string& used, std::string& total);

  // The English own-site service saves with one form request (title and song
  // text escaped); every other case needs the save job.
  bool SavesDirectly() const { return session_.IsOwnSite() && context_.siteArea == "1"; }
  bool SaveSlotDirect(int slotNumber, const std::string& title, int playSeconds, const std::string& songText);

  int CurrentSlot() const { return currentSlot_; }
  // After the song was saved into a slot: that slot is now the current one.
  void SetCurrentSlot(int slotNumber) { currentSlot_ = slotNumber; }

 private:
  const ServiceContext& context_;
  const SessionRecord& session_;
  SlotHost& host_;
  std::vector<SlotEntry> list_;
  int currentSlot_ = -1;
};

}  // namespace services
