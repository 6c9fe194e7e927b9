/*
 * Answers the song text reader's existence and lookup questions from the core's content database
 * queries and catalogs. Each method first asks the core for them and answers false or an empty
 * string when they are absent. The database-backed checks run inside Guarded, which turns a
 * database exception into that same answer, so a broken database makes the reader skip the track
 * rather than fail the load.
 */
#include "engine/EngineContentCheck.h"

#include "content/BlockQueries.h"
#include "content/CppSQLite3Exception.h"
#include "content/ListText.h"
#include "engine/CEngineMain.h"

namespace engine {
namespace {

// A database failure counts as "not there": the reader then skips the track.
template <typename Query, typename Result>
Result Guarded(Query query, Result fallback) {
  // Only CppSQLite3Exception is caught; any other exception leaves this function unchanged.
  try {
    return query();
  } catch (const CppSQLite3Exception&) {
    return fallback;
  }
}

}  // namespace

bool EngineContentCheck::VariationExists(const std::string& trackId, const std::string& variationId) {
  content::CatalogQueries* queries = engine_.Queries();
  // The null check short-circuits, so without a database no query is built and the answer is
  // false.
  return queries != nullptr && Guarded([&] { return queries->VariationExists(trackId, variationId); }, false);
}

bool EngineContentCheck::ToneExists(const std::string& trackId, const std::string& variationId,
                                    const std::string& toneId) {
  content::CatalogQueries* queries = engine_.Queries();
  return queries != nullptr && Guarded([&] { return queries->ToneExists(trackId, variationId, toneId); }, false);
}

bool EngineContentCheck::BlockExists(const std::string& trackId, const std::string& toneId,
                                     const std::string& blockId) {
  content::CatalogQueries* queries = engine_.Queries();
  if (queries == nullptr) return false;
  // A BlockQueries wrapper is built over the catalog queries for each call.
  return Guarded([&] { return content::BlockQueries(*queries).BlockExists(trackId, toneId, blockId); }, false);
}

std::string EngineContentCheck::FirstToneOfVariation(const std::string& trackId, const std::string& variationId) {
  content::CatalogQueries* queries = engine_.Queries();
  if (queries == nullptr) return {};
  return Guarded(
      [&] {
        // FirstTone takes the variation id before the track id, the reverse of this method's
        // order. Its list text is parsed into rows, and the first cell of the first row is the
        // tone id.
        const auto rows = content::ParseListText(queries->FirstTone(variationId, trackId));
        return rows.empty() || rows[0].empty() ? std::string() : rows[0][0];
      },
      std::string());
}

std::string EngineContentCheck::BpmOfTempo(const std::string& tempoId) {
  return engine_.Catalogs() != nullptr ? engine_.Catalogs()->BpmOfTempo(tempoId) : std::string();
}

std::string EngineContentCheck::KeyName(const std::string& keyId) {
  // FindKey gives null for an unknown key id, which yields an empty name, as when there are no
  // catalogs.
  const CData_KeyTable* key = engine_.Catalogs() != nullptr ? engine_.Catalogs()->FindKey(keyId) : nullptr;
  return key != nullptr ? key->keyName : std::string();
}

}  // namespace engine
