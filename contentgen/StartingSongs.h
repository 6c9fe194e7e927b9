// Starting songs: for every genre and tempo the pack offers, ready-made
// arrangements (intro, verse, chorus, bridge, ending over the genre's chord
// progressions, 6 to 10 tracks) written as protected .rbw files through the
// song library, listed in GFILELIST and (a few) in REMAKEFILE.
#pragma once

#include <string>
#include <vector>

#include "contentgen/PackCatalog.h"

namespace contentgen {

struct StartingSong {
  std::string fileName;  // under rbw/
  int genreId = 0;       // as listed in GFILELIST
  int tempoId = 0;
  std::string title;
  std::string blob;                                   // the protected song file
  std::vector<std::pair<int, BlockKind>> usedBlocks;  // (block id, kind), for pre-rendering
};

// Plans the songs, adds their GFILELIST/REMAKEFILE rows, marks the packages
// they use for the default pre-render, and returns the files to write.
std::vector<StartingSong> PlanStartingSongs(PackCatalog& pack, const PackOptions& options,
                                            const std::string& lyricsText);

// Chord ids of a Roman-numeral progression ("I V vi IV", "bVII", "V7") in a
// major key whose tonic has pitch class `tonic`; unknown tokens are skipped.
std::vector<int> ProgressionChords(const std::string& progression, int tonic);

}  // namespace contentgen
