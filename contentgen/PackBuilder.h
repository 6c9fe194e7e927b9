// Builds a content pack folder:
//   pattern.dat, event.dat        the databases
//   manifest.tsv                  package path -> recipe (lazy rendering)
//   qlnnew/<a>/<b>/<md5>.rbf      enciphered sound packages
//   presong/<md5>.rbf             style and tempo previews
//   rbw/<name>.rbw                starting songs (protected song files)
//   lyrics.dat                    the lyrics library
// Packages are rendered in parallel, one renderer per thread; existing
// package files are kept, so a build can be resumed.
#pragma once

#include <filesystem>
#include <functional>
#include <string>

#include "contentgen/PackCatalog.h"

namespace contentgen {

enum class PrerenderMode { None, Starter, All };

struct PackBuildOptions {
  PackOptions pack;
  PrerenderMode prerender = PrerenderMode::Starter;
  int threads = 2;
  std::string soundFont;       // empty: the Debian General MIDI SoundFont
  std::string soundKey;        // empty: the built-in default
  std::string eventKeySuffix;  // empty: the built-in default
  bool onePerFamily = false;   // test pack: render one package of each family and type
};

struct PackBuildReport {
  size_t blocks = 0;    // rows of the five block tables
  size_t packages = 0;  // manifest entries
  size_t songs = 0;     // starting songs under rbw/
  size_t rendered = 0;  // packages rendered by this build
  double databaseSeconds = 0;
  double renderSeconds = 0;
  std::vector<double> renderTimes;  // per package, seconds
  size_t renderedBytes = 0;
};

bool BuildContentPack(const std::filesystem::path& outDir, const PackBuildOptions& options,
                      PackBuildReport* report, std::string* error,
                      const std::function<void(const std::string&)>& progress = {});

// The options of the small fixed pack the tests use.
PackBuildOptions TestPackOptions();

}  // namespace contentgen
