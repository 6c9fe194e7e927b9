// The content pack in memory: the rows of every table of pattern.dat and
// event.dat, the packages they refer to with their recipes, and an index of
// the generated music that the starting-song planner uses.
#pragma once

#include <map>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "contentgen/BlockPlan.h"
#include "contentgen/PackageRecipe.h"

namespace contentgen {

using CellValue = std::variant<long long, double, std::string>;
// Column name -> value; columns must exist in the schema.
using TableRow = std::vector<std::pair<std::string, CellValue>>;
using TableRows = std::map<std::string, std::vector<TableRow>>;

struct PackageEntry {
  std::string path;  // relative to the pack folder, e.g. "qlnnew/12/345/<md5>.rbf"
  PackageRecipe recipe;
  bool prerender = false;  // rendered by the default build, not only on request
  int blockKey = 0;        // the block key of a block package, else 0
};

// The generated music, for song planning and tests.
struct ToneInfo {
  int id = 0;
  int program = 0;
  std::map<std::pair<int, BlockKind>, int> blocks;  // (chord id or 0, kind) -> block id
};
struct VariationInfo {
  int id = 0;
  int trackId = 0;
  Role role = Role::Piano;
  int genreId = 0;
  int tempoId = 0;
  int pattern = 0;
  std::vector<ToneInfo> tones;
};

struct PackOptions {
  std::vector<int> genres;                // empty: every genre
  bool coreRolesOnly = false;             // test pack: fewer families
  std::string createDate = "2026-01-01";  // CREATETIME base (YYYY-MM-DD)
  uint32_t seed = 20150421;
};

struct PackCatalog {
  TableRows pattern;  // pattern.dat
  TableRows event;    // event.dat
  std::vector<PackageEntry> packages;
  std::vector<VariationInfo> variations;
  std::map<int, int> blockKeys;  // block id -> key (REF_ID, else the id)
  int eventNumber = 0;

  const VariationInfo* FindVariation(int genreId, int tempoId, Role role) const;
};

// Builds every table row and package recipe (no audio).
PackCatalog BuildPackCatalog(const PackOptions& options);

constexpr int kTempoBpm[5] = {0, 75, 90, 110, 140};
int TrackIdForRole(Role role);
// "S", "D", "V", "R", "F" by track id (effects are not blocks).
const char* BlockLetter(int trackId);

}  // namespace contentgen
