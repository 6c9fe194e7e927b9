// The instruments a user adds tracks with, changes a track to, and auditions:
// what the track commands list and how an instrument id becomes a track.
// Read-only over the core's catalogs and content database, except
// InsertInstrument, which adds the track. UI thread only.
//
// Instrument id: "<category>_<item>", split at the first "_".
//   category "" or "0"  the categories themselves: one row per kind of track
//                       the user may add, id "<track id>_0"
//   a track id          the track's variations (the drum track's: every drum
//                       set's), item = the variation's position in the
//                       catalog's SORTNUM order, counted from 1
//   "17", "31", "32"    theme variations: "<category>_<theme>_<variation>",
//                       both positions counted from 1; the default track of
//                       a new song comes from here
//   "10", "14", "15"    the effect, record and lyrics track ("<category>_1")
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace engine {

class CEngineMain;

struct InstrumentChoice {
  std::string name;
  std::string id;          // the instrument id above
  std::string colour;      // "0xRRGGBB"; "0xFFFFFF" in the category list
  bool firstGroup = true;  // recommended for the song's genre / the first theme / an ordinary kind
  std::string note;        // the catalog's further text: kind name, theme name or arrangement
  std::string marks;       // new, hit, spare: three characters or empty
  // What the id stands for.
  std::string trackId;
  std::string variationId;
  int volume = 1000;
  int pan = 63;
  std::string previewPath;  // cache-relative package of its audition sound
};

// The first "_"-field, or the whole id when it has none.
std::string InstrumentCategory(const std::string& instrumentId);

// The rows for the category of `instrumentId`, the first group first and the
// catalog order within each group. `genreId` ranks variations (empty or "0":
// the song's genre). Unknown categories give no rows.
std::vector<InstrumentChoice> InstrumentChoices(CEngineMain& engine, const std::string& instrumentId,
                                                const std::string& genreId = {});
// Only the recommended rows of the category.
std::vector<InstrumentChoice> RecommendedInstruments(CEngineMain& engine, const std::string& instrumentId);
// The instrument an id names, or nothing (no "_", an unknown category or a
// position outside the catalog).
std::optional<InstrumentChoice> ResolveInstrument(CEngineMain& engine, const std::string& instrumentId);

// The event of an event song gives its default tracks and recommendations
// through its theme (the theme whose event id is the song's event number):
// its name and its variations as "<track id>_<variation id>|...".
struct EventInstruments {
  std::string title;
  std::string variations;
};
std::optional<EventInstruments> EventInstrumentsOf(CEngineMain& engine);
// The rows of the event's list that belong to the category.
std::vector<InstrumentChoice> EventRecommendedInstruments(CEngineMain& engine, const std::string& instrumentId);

// Adds an instrument track of an instrument or theme choice at the end of the
// instrument tracks, with the variation's first tone and mix defaults, and
// fills each of its cells with the first block that fits the cell, so a new
// track sounds at once. The new index, or a negative value when refused.
int InsertInstrument(CEngineMain& engine, const InstrumentChoice& choice);

// The tones of a track's variation in tone-list order.
struct ToneChoice {
  std::string toneId;
  std::string toneNumber;
  std::string name;
  std::string hit;
  std::string previewPath;
};
std::vector<ToneChoice> ToneChoices(CEngineMain& engine, int track);

}  // namespace engine
