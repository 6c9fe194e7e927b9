/*
 * Builds a track from the loaded texts and keeps its gain, the product of its two volume stages,
 * pushed into every item it owns.
 */
#include "song/CData_Track.h"

#include <algorithm>
#include <utility>

#include "platform/Text.h"

CData_Track::CData_Track(std::string trackId, int kind_, const std::string& volume, const std::string& mute_,
                         const std::string& solo_, const std::string& enabled_,
                         const song::TrackCatalog* catalog)
    : kind(kind_), trackId_(std::move(trackId)) {
  if (catalog != nullptr) {
    if (auto found = catalog->FindTrack(trackId_)) {
      catalogEntry = found->entry;
      trackName = found->name;
    }
  }
  // Clamping the 64-bit parse first keeps the narrowing cast in range.
  long long parsedVolume = std::clamp(platform::ParseLeadingInt(volume), 0LL, 1000LL);
  SetVolume(static_cast<int>(parsedVolume));
  mute = platform::ParseLeadingInt(mute_) > 0;
  // Only exactly 1 solos, so a solo text of 2 does not, while any mute value above 0 mutes.
  solo = platform::ParseLeadingInt(solo_) == 1;
  muteCopy = mute;
  enabled = enabled_ == "1";
}

void CData_Track::SetVolume(int volume) {
  volume_ = std::clamp(volume, 0, 1000);
  UpdateGains();
}

void CData_Track::SetMasterVolume(int masterVolume) {
  // Not clamped, unlike SetVolume.
  masterVolume_ = masterVolume;
  UpdateGains();
}

CData_Song& CData_Track::AddItem(std::unique_ptr<CData_Song> item) {
  item->UpdateGain(gain_);
  items_.push_back(std::move(item));
  return *items_.back();
}

void CData_Track::UpdateGains() {
  // Example: master volume 500 and volume 800 give 0.5 × 0.8 = 0.4.
  gain_ = static_cast<float>(masterVolume_ / 1000.0 * (volume_ / 1000.0));
  for (auto& item : items_) item->UpdateGain(gain_);
}
