// Adds the commands of song parts: insert, delete, copy and move parts,
// rename them, choose and audition their chord codes, switch a whole part's
// cells on or off; and the pushes that show a part.
#pragma once

#include <string>

#include "bridge/CFlashUI_BasicInfo.h"
#include "bridge/FlashCommandTable.h"

namespace settings {
class MessageReporter;
}

class CFlashUI_Part : public CFlashUI_BasicInfo {
 public:
  // Most parts a song may have (message 1024 beyond).
  static constexpr int kMaxParts = 30;

  CFlashUI_Part();

  // This family's commands, then CFlashUI_BasicInfo's.
  bool Dispatch(const CFlashRequest& request) override;

  void App_InsertPart(const CFlashRequest& request);
  void App_DeletePart(const CFlashRequest& request);
  void App_CopyPastePart(const CFlashRequest& request);
  void App_SetCodeVariation(const CFlashRequest& request);
  void App_MovePart(const CFlashRequest& request);
  void App_GetCodeInfoList(const CFlashRequest& request);
  void App_PreplayCodeVariation(const CFlashRequest& request);
  void App_SetPartName(const CFlashRequest& request);
  void App_SetBlockOffForPart(const CFlashRequest& request);

  // Pushes to this object's view.
  void Flash_InsertPart(int part, const std::string& name, const std::string& code, const std::string& codeId,
                        const std::string& codeType);
  void Flash_DeletePart(int part);
  void Flash_SetPart(int part, const std::string& name, const std::string& code, const std::string& codeId);

  // The address of a chord image: "file://" + the image under the program
  // folder's img/code, or just "file://" when there is none. The size and
  // colour texts come from the movie and must be letters and digits.
  static std::string CodeImageAddress(const std::string& programFolder, const std::string& imageSize,
                                      const std::string& colourId, const std::string& codeId);

 protected:
  // Filled by the constructor in the family's order.
  bridge::FlashCommandTable commands_;

  // The view's message facility, else the core's; may be null.
  const settings::MessageReporter* Reporter() const;
  // The part limit before a part is added: false (after message 1024) when
  // the song already has the most parts its edition allows.
  bool RoomForAnotherPart() const;
};
