// The skin's movie index: every view shows one of these movies, by number.
// The browser movies keep the index and the base names of the originals;
// ".html" replaces the old player's extension.
#pragma once

#include <array>
#include <string_view>

namespace control {

enum SkinMovie : int {
  kMovieMain = 0,
  kMovieLoading = 1,
  kMovieLogin = 2,
  kMoviePopupNew = 3,
  kMoviePopupLoad = 4,
  kMoviePopupSave = 5,
  kMovieMessage = 6,
  kMovieRecordMessage = 7,
};

inline constexpr int kSkinMovieCount = 8;

inline constexpr std::array<std::string_view, kSkinMovieCount> kSkinMovieFileNames = {
    "riffbox.html",    "loading.html",    "login.html",   "popup_new.html",
    "popup_load.html", "popup_save.html", "message.html", "recmessage.html",
};

// The movie's file name, or an empty view for an index outside 0..7.
constexpr std::string_view SkinMovieFileName(int index) {
  return index >= 0 && index < kSkinMovieCount ? kSkinMovieFileNames[static_cast<size_t>(index)]
                                               : std::string_view();
}

}  // namespace control
