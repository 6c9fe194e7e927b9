// Adds the commands of block cells: choose and audition the block of a cell,
// list the blocks that fit a cell, clear every block; and the push that shows
// a cell.
#pragma once

#include <string>

#include "bridge/CFlashUI_VolumeMuteSolo.h"
#include "bridge/FlashCommandTable.h"

class CFlashUI_Block : public CFlashUI_VolumeMuteSolo {
 public:
  CFlashUI_Block();

  // This family's commands, then CFlashUI_VolumeMuteSolo's.
  bool Dispatch(const CFlashRequest& request) override;

  void App_SetBlockVariation(const CFlashRequest& request);
  void App_GetBlockItemList(const CFlashRequest& request);
  void App_PreplayBlockVariation(const CFlashRequest& request);
  void App_InitAllBlock(const CFlashRequest& request);

  // Push to this object's view: a block name "OFF" is sent as "0"; the end
  // mark is "End" for a cell that carries the song's special ending.
  void Flash_SetBlockVariation(int track, int part, const std::string& blockName, const std::string& endMark);

 protected:
  // Filled by the constructor in the family's order.
  bridge::FlashCommandTable commands_;
};
