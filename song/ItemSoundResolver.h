// Resolves a song item's block id to its sound file path and queues the
// download. Implemented by the content layer; items call back into it by
// their own kind (CData_Song::ResolveSound).
#pragma once

class CData_Song;
class CData_EffectSong;
class CData_RecordSong;
class CData_Track;

namespace song {

class ItemSoundResolver {
 public:
  virtual ~ItemSoundResolver() = default;
  virtual void ResolveBlockItem(CData_Song& item, const CData_Track& track) = 0;
  virtual void ResolveEffectItem(CData_EffectSong& item, const CData_Track& track) = 0;
  virtual void ResolveRecordItem(CData_RecordSong& item, const CData_Track& track) = 0;
};

}  // namespace song
