// The message catalog and the error display, as the song files use them.
// Implemented by the settings layer.
#pragma once

#include <string>

namespace song {

// Codes of the song file messages.
inline constexpr int kMessageMissingValue = 1005;  // error, state 5000, "sectionname=%s, key=%s"
inline constexpr int kMessageOldVersion = 1015;    // cannot decrypt or version below 970
inline constexpr int kMessageForeignService = 1025;
inline constexpr int kMessageFileNotReadable = 5001;  // error with the path as text
inline constexpr int kStateNone = 5000;

inline constexpr const char* kOldVersionText =
    "로드한 슬롯(파일)은 이전 프로그램에서 만들어진 버전이라 사용할 수 없습니다.";
inline constexpr const char* kForeignServiceText =
    "로드한 파일은 다른 프로그램에서 만들어진 버전이라 사용할 수 없습니다.";

class SongMessages {
 public:
  virtual ~SongMessages() = default;
  // Looks key up in ERRORMSG (defaultText when missing) and shows it.
  virtual void ShowErrorMessage(const std::string& key, const std::string& defaultText) = 0;
  // Composes and shows a numbered error with its extra text and state.
  virtual void ShowServiceError(const std::string& extraText, int code, int state) = 0;
  virtual std::string LookupMessage(const std::string& section, const std::string& key,
                                    const std::string& defaultText) = 0;
};

}  // namespace song
