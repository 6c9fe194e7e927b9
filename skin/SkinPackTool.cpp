// riffbox-skinpack: builds the sealed resource table of a skin package.
//
//   riffbox-skinpack --pass-phrase TEXT --out TABLE [--flip TYPE:ID] RESOURCE...
//
// RESOURCE is TYPE:ID=VALUE. VALUE is the resource's text, "@PATH" for the
// bytes of a file, or "@?PATH" for a file that is left out when it does not
// exist (a movie not built yet). --flip changes one byte of a sealed
// resource, to make damaged packages for tests.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "skin/SkinResources.h"

namespace {

constexpr char kUsage[] =
    "usage: riffbox-skinpack --pass-phrase TEXT --out TABLE [--flip TYPE:ID] TYPE:ID=VALUE...\n"
    "  VALUE: text, @PATH (file), @?PATH (file, left out when missing)\n";

struct ResourceName {
  std::string type;
  uint32_t id = 0;
};

std::optional<ResourceName> ParseName(std::string_view text) {
  const size_t colon = text.find(':');
  if (colon == std::string_view::npos || colon == 0 || colon > skin::kResourceTypeSize) return std::nullopt;
  const std::string_view digits = text.substr(colon + 1);
  if (digits.empty() || digits.size() > 9 || digits.find_first_not_of("0123456789") != std::string_view::npos) {
    return std::nullopt;
  }
  return ResourceName{std::string(text.substr(0, colon)), static_cast<uint32_t>(std::stoul(std::string(digits)))};
}

std::optional<std::string> ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream bytes;
  bytes << in.rdbuf();
  if (in.bad()) return std::nullopt;
  return std::move(bytes).str();
}

int Fail(const std::string& message) {
  std::fprintf(stderr, "riffbox-skinpack: %s\n", message.c_str());
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  std::string passPhrase;
  std::string out;
  std::vector<ResourceName> flips;
  std::vector<skin::SkinResource> resources;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if ((arg == "--pass-phrase" || arg == "--out" || arg == "--flip") && i + 1 < argc) {
      const std::string value = argv[++i];
      if (arg == "--pass-phrase") {
        passPhrase = value;
      } else if (arg == "--out") {
        out = value;
      } else if (std::optional<ResourceName> name = ParseName(value)) {
        flips.push_back(*name);
      } else {
        return Fail("--flip takes TYPE:ID, not \"" + value + "\"");
      }
      continue;
    }
    const size_t equals = arg.find('=');
    const std::optional<ResourceName> name =
        equals == std::string::npos ? std::nullopt : ParseName(std::string_view(arg).substr(0, equals));
    if (!name) {
      std::fputs(kUsage, stderr);
      return Fail("not a resource: \"" + arg + "\"");
    }
    std::string value = arg.substr(equals + 1);
    if (value.starts_with("@")) {
      const bool optional = value.starts_with("@?");
      const std::string path = value.substr(optional ? 2 : 1);
      std::error_code error;
      if (optional && !std::filesystem::exists(path, error)) continue;
      std::optional<std::string> bytes = ReadFile(path);
      if (!bytes) return Fail("cannot read " + path);
      value = std::move(*bytes);
    }
    resources.push_back(skin::SkinResource{name->type, name->id, std::string(value)});
  }
  if (passPhrase.empty() || out.empty()) {
    std::fputs(kUsage, stderr);
    return 1;
  }

  for (skin::SkinResource& r : resources) r.sealed = skin::SealResource(r.sealed, passPhrase);
  for (const ResourceName& flip : flips) {
    bool found = false;
    for (skin::SkinResource& r : resources) {
      if (r.type != flip.type || r.id != flip.id) continue;
      r.sealed[0] = static_cast<char>(r.sealed[0] ^ 0x01);
      found = true;
    }
    if (!found) return Fail("--flip names no resource: " + flip.type + ":" + std::to_string(flip.id));
  }
  const std::string table = skin::WriteResourceTable(resources);
  if (table.empty()) return Fail("a resource type is longer than 8 characters, or the table is too large");

  // Written beside the target and renamed, so a failed run leaves no half table.
  const std::string temporary = out + ".tmp";
  {
    std::ofstream file(temporary, std::ios::binary | std::ios::trunc);
    file.write(table.data(), static_cast<std::streamsize>(table.size()));
    if (!file.good()) return Fail("cannot write " + temporary);
  }
  std::error_code error;
  std::filesystem::rename(temporary, out, error);
  if (error) return Fail("cannot write " + out + ": " + error.message());
  return 0;
}
