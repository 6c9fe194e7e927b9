// Adds the commands of exporting and publishing: the main movie's export of
// the song to a file, and the upload step of a publication. The control does
// the work (its dialogs); these commands only ask it through the core's host.
#pragma once

#include "bridge/CFlashUI_Option.h"
#include "bridge/FlashCommandTable.h"

class CFlashUI_Export : public CFlashUI_Option {
 public:
  CFlashUI_Export();

  // This family's commands, then CFlashUI_Option's.
  bool Dispatch(const CFlashRequest& request) override;

  // format (n: 0 WAV, 1 Ogg Vorbis, 2 MP3, 3 WMA, 5 FLAC), normalise (n).
  // Replies 1 when the export starts (the chooser, then the export dialog;
  // Flash_ExportEnded tells how it ended), else 0.
  void App_ExportSong(const CFlashRequest& request);
  // state (t, only logged): the publication's upload, English form, at once.
  void App_UploadStatusPopup(const CFlashRequest& request);

 protected:
  // Filled by the constructor in the family's order.
  bridge::FlashCommandTable commands_;
};
