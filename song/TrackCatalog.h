// Track catalog lookup used when a track is constructed: the catalog entry of
// a track id and its display name. Implemented by the content layer; the
// entries it returns are owned by the catalog and outlive every song.
#pragma once

#include <optional>
#include <string>
#include <string_view>

class CData_TrackTable;

namespace song {

struct TrackCatalogEntry {
  const CData_TrackTable* entry = nullptr;
  std::string name;
};

class TrackCatalog {
 public:
  virtual ~TrackCatalog() = default;
  virtual std::optional<TrackCatalogEntry> FindTrack(std::string_view trackId) const = 0;
};

}  // namespace song
