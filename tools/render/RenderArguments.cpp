/*
 * Turns the riffbox-render command line into a RenderArguments value, or returns nullopt with an
 * error text. ParseRenderArguments walks the arguments once, taking each option's value from the
 * next argument. It uses ParseService for --service and, once the loop ends, FormatOfPath to pick
 * the export format from the output file's extension. The song, the output path and a known
 * extension are checked only after every argument has been read.
 */
#include "tools/render/RenderArguments.h"

#include <algorithm>
#include <array>
#include <filesystem>

#include "export/ExportMessages.h"
#include "platform/Text.h"

namespace render_tool {
namespace {

// The bitrates an MPEG-1 layer III stream at 44.1 kHz can carry.
constexpr std::array<unsigned, 14> kMp3Bitrates = {32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320};

std::optional<int> FormatOfPath(const std::string& path) {
  // extension() takes only the last dot-suffix, so "mix.tar.wav" gives ".wav". A name with no dot
  // gives an empty extension, which matches none of the formats.
  std::string extension = std::filesystem::path(path).extension().string();
  // The extension is lowercased first, so ".MP3" and ".Flac" are accepted like their lowercase
  // forms.
  std::transform(extension.begin(), extension.end(), extension.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  if (extension == ".wav") return exporting::kFormatWav;
  if (extension == ".mp3") return exporting::kFormatMp3;
  if (extension == ".wma") return exporting::kFormatWma;
  if (extension == ".ogg") return exporting::kFormatOgg;
  if (extension == ".flac") return exporting::kFormatFlac;
  return std::nullopt;
}

bool ParseService(const std::string& text, RenderArguments& out) {
  // The port is split at the last colon, so the host part may itself contain colons. A leading
  // colon would leave an empty host, so it is rejected.
  const size_t colon = text.rfind(':');
  if (colon == std::string::npos || colon == 0) return false;
  const std::string port = text.substr(colon + 1);
  // Limiting the port to five digits before stoi keeps the conversion from overflowing. The range
  // check below then rejects 0 and values such as 65536.
  if (!platform::IsDecimalDigits(port) || port.size() > 5) return false;
  const int value = std::stoi(port);
  if (value < 1 || value > 65535) return false;
  out.serviceHost = text.substr(0, colon);
  out.servicePort = value;
  return true;
}

}  // namespace

std::optional<RenderArguments> ParseRenderArguments(const std::vector<std::string>& args, std::string& error) {
  RenderArguments out;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    const bool hasValue = i + 1 < args.size();
    // Help returns at once, so any arguments after it, bad ones included, are never checked.
    if (arg == "-h" || arg == "--help") {
      out.help = true;
      return out;
    } else if (arg == "-o" && hasValue) {
      out.outputPath = args[++i];
    } else if (arg == "--bitrate" && hasValue) {
      const std::string& value = args[++i];
      // The digit check and the four-digit limit come before stoul, so stoul only ever sees short
      // numeric text. For example, "128" passes, while "100" and "-5" are rejected.
      if (!platform::IsDecimalDigits(value) || value.size() > 4 ||
          std::find(kMp3Bitrates.begin(), kMp3Bitrates.end(), std::stoul(value)) == kMp3Bitrates.end()) {
        error = "--bitrate must be one of 32 40 48 56 64 80 96 112 128 160 192 224 256 320, not '" + value + "'";
        return std::nullopt;
      }
      out.bitrate = static_cast<unsigned>(std::stoul(value));
    } else if (arg == "--no-normalise") {
      out.normalise = false;
    } else if (arg == "--no-signal") {
      out.signal = false;
    } else if (arg == "--content" && hasValue) {
      out.contentFolder = args[++i];
    } else if (arg == "--service" && hasValue) {
      if (!ParseService(args[++i], out)) {
        error = "--service takes HOST:PORT, not '" + args[i] + "'";
        return std::nullopt;
      }
    } else if (!arg.empty() && arg[0] == '-') {
      const bool takesValue = arg == "-o" || arg == "--bitrate" || arg == "--content" || arg == "--service";
      error = takesValue ? "'" + arg + "' needs a value" : "unknown option '" + arg + "'";
      return std::nullopt;
    } else if (out.songPath.empty()) {
      out.songPath = arg;
    } else {
      error = "more than one song given ('" + out.songPath + "', '" + arg + "')";
      return std::nullopt;
    }
  }
  // These checks run after the loop, so the error reported is the first of: no song, no output,
  // then an unknown output extension.
  if (out.songPath.empty()) {
    error = "no song file given";
    return std::nullopt;
  }
  if (out.outputPath.empty()) {
    error = "no output file given (-o OUT)";
    return std::nullopt;
  }
  const std::optional<int> format = FormatOfPath(out.outputPath);
  if (!format) {
    error = "the output '" + out.outputPath + "' must end in .wav, .mp3, .wma, .ogg or .flac";
    return std::nullopt;
  }
  out.format = *format;
  return out;
}

}  // namespace render_tool
