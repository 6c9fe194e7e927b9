/*
 * Converts PackageRecipe to and from its one-line text form. ToText writes a type word followed by
 * name=value fields. Parse splits the same text on whitespace into a field map, then checks the
 * required fields and ranges for each type. Role and kind names round-trip through RoleName and
 * BlockKindName by a linear search of the kRoles and kKinds tables, so a value missing from those
 * tables cannot be parsed back.
 */
#include "contentgen/PackageRecipe.h"

#include <map>
#include <sstream>

#include "platform/Text.h"

namespace contentgen {

namespace {

// The roles a block recipe can name; RoleFromName finds only the roles listed here.
constexpr Role kRoles[] = {Role::Piano, Role::Bass,  Role::Guitar,     Role::Strings, Role::Pad,
                           Role::Lead,  Role::Brass, Role::Percussion, Role::Drums,   Role::Vocal,
                           Role::Rap,   Role::Keys,  Role::Theme,      Role::FxInst};
constexpr BlockKind kKinds[] = {BlockKind::Basic,  BlockKind::Variation, BlockKind::Fill,  BlockKind::Break,
                                BlockKind::Ending, BlockKind::Intro,     BlockKind::Pickup};

std::string PlanFields(const BlockPlan& s) {
  return platform::Format("genre=%d bpm=%d pattern=%d kind=%s chord=%d program=%d bars=%d beats=%d seed=%u",
                          s.genreId, s.bpm, s.pattern, BlockKindName(s.kind), s.chordId, s.program,
                          s.barsPerPart, s.beatsPerBar, s.seed);
}

// A missing field and an unparsable value both give nullopt. Values up to 4294967295 are accepted
// so that a full uint32 seed fits; such values are converted to int here and cast back to uint32_t
// for the seed.
std::optional<int> IntField(const std::map<std::string, std::string>& f, const char* name) {
  const auto it = f.find(name);
  if (it == f.end()) return std::nullopt;
  const auto value = platform::ParseDecimal(it->second);
  if (!value || *value < -1000000000LL || *value > 4294967295LL) return std::nullopt;
  return static_cast<int>(*value);
}

}  // namespace

std::optional<Role> RoleFromName(std::string_view name) {
  for (Role role : kRoles) {
    if (name == RoleName(role)) return role;
  }
  return std::nullopt;
}

std::optional<BlockKind> BlockKindFromName(std::string_view name) {
  for (BlockKind kind : kKinds) {
    if (name == BlockKindName(kind)) return kind;
  }
  return std::nullopt;
}

std::string PackageRecipe::ToText() const {
  switch (type) {
    case RecipeType::Block:
      return std::string("block role=") + RoleName(plan.role) + " " + PlanFields(plan);
    case RecipeType::Preview:
      return "preview " + PlanFields(plan);
    case RecipeType::Effect:
      // A non-empty synth name takes precedence over the GM program and key, matching Parse, which
      // looks for synth first.
      if (!synth.empty()) {
        return platform::Format("effect synth=%s seconds=%.3f seed=%u", synth.c_str(), seconds, plan.seed);
      }
      return platform::Format("effect gm=%d key=%d seconds=%.3f seed=%u", gmProgram, gmKey, seconds,
                              plan.seed);
  }
  // Reached only for an out-of-range enum value; it also gives the function a return on every
  // path.
  return {};
}

std::optional<PackageRecipe> PackageRecipe::Parse(std::string_view text) {
  std::istringstream in{std::string(text)};
  std::string word;
  if (!(in >> word)) return std::nullopt;
  PackageRecipe recipe;
  if (word == "block") {
    recipe.type = RecipeType::Block;
  } else if (word == "preview") {
    recipe.type = RecipeType::Preview;
  } else if (word == "effect") {
    recipe.type = RecipeType::Effect;
  } else {
    return std::nullopt;
  }
  std::map<std::string, std::string> fields;
  // Every word after the type must be name=value with a non-empty name. A duplicate name keeps its
  // last value, and a value may be empty.
  while (in >> word) {
    const size_t eq = word.find('=');
    if (eq == std::string::npos || eq == 0) return std::nullopt;
    fields[word.substr(0, eq)] = word.substr(eq + 1);
  }
  // seed is optional for every type; when it is absent, the BlockPlan default stays.
  if (const auto seed = IntField(fields, "seed")) recipe.plan.seed = static_cast<uint32_t>(*seed);
  if (recipe.type == RecipeType::Effect) {
    const auto seconds = fields.find("seconds");
    if (seconds == fields.end()) return std::nullopt;
    // seconds is read from the leading number of its value and must lie in (0, 30]. The negated
    // check also rejects NaN, because comparisons with NaN are false.
    recipe.seconds = platform::ParseLeadingDouble(seconds->second);
    if (!(recipe.seconds > 0 && recipe.seconds <= 30)) return std::nullopt;
    // A synthesised effect is complete here without gm or key. Its name is not checked against any
    // list; an unknown name is caught only when rendering yields no frames.
    if (fields.count("synth")) {
      recipe.synth = fields["synth"];
      return recipe;
    }
    const auto gm = IntField(fields, "gm");
    const auto key = IntField(fields, "key");
    if (!gm || !key || *gm < 0 || *gm > 127 || *key < 0 || *key > 127) return std::nullopt;
    recipe.gmProgram = *gm;
    recipe.gmKey = *key;
    return recipe;
  }
  if (recipe.type == RecipeType::Block) {
    // Only block recipes carry a role. Previews are always given Theme, and ToText never writes a
    // role for them.
    const auto role = fields.count("role") ? RoleFromName(fields["role"]) : std::nullopt;
    if (!role) return std::nullopt;
    recipe.plan.role = *role;
  } else {
    recipe.plan.role = Role::Theme;
  }
  const auto kind = fields.count("kind") ? BlockKindFromName(fields["kind"]) : std::nullopt;
  const auto genre = IntField(fields, "genre");
  const auto bpm = IntField(fields, "bpm");
  const auto pattern = IntField(fields, "pattern");
  const auto chord = IntField(fields, "chord");
  const auto program = IntField(fields, "program");
  const auto bars = IntField(fields, "bars");
  const auto beats = IntField(fields, "beats");
  // Genre and chord are checked only for presence and for IntField's range; the remaining numbers
  // get explicit bounds next.
  if (!kind || !genre || !bpm || !pattern || !chord || !program || !bars || !beats) return std::nullopt;
  // For example, "bpm=110 bars=8 beats=4 program=33 pattern=0" passes, while pattern=2 or bars=0
  // rejects the whole recipe.
  if (*bpm < 30 || *bpm > 300 || *bars < 1 || *bars > 32 || *beats < 1 || *beats > 12 || *program < 0 ||
      *program > 127 || *pattern < 0 || *pattern > 1) {
    return std::nullopt;
  }
  recipe.plan.kind = *kind;
  recipe.plan.genreId = *genre;
  recipe.plan.bpm = *bpm;
  recipe.plan.pattern = *pattern;
  recipe.plan.chordId = *chord;
  recipe.plan.program = *program;
  recipe.plan.barsPerPart = *bars;
  recipe.plan.beatsPerBar = *beats;
  return recipe;
}

}  // namespace contentgen
