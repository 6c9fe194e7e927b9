/*
 * Handles the commands for block cells. Each App_ handler reads positional arguments from the
 * request, traces them, and then asks the core to list, set, audition or clear blocks. A handler
 * returns silently when there is no core. Dispatch tries this family's own table first and falls
 * back to the CFlashUI_VolumeMuteSolo chain. Flash_SetBlockVariation pushes a cell's state in the
 * other direction, from the program to this object's view.
 */
#include "bridge/CFlashUI_Block.h"

#include "bridge/CFlashCall.h"
#include "bridge/CFlashReply.h"
#include "bridge/FlashTrace.h"
#include "engine/ArrangementChoices.h"
#include "engine/CEngineMain.h"
#include "engine/PreviewRequests.h"
#include "settings/MessageKeys.h"
#include "settings/MessageReporter.h"

// Each command name is tied to its member handler here, and Dispatch finds handlers only through
// this table.
CFlashUI_Block::CFlashUI_Block() {
  commands_.Add("App_SetBlockVariation", this, &CFlashUI_Block::App_SetBlockVariation);
  commands_.Add("App_GetBlockItemList", this, &CFlashUI_Block::App_GetBlockItemList);
  commands_.Add("App_PreplayBlockVariation", this, &CFlashUI_Block::App_PreplayBlockVariation);
  commands_.Add("App_InitAllBlock", this, &CFlashUI_Block::App_InitAllBlock);
}

// A name that Run matches never reaches the base families, so a name registered here hides the
// same name further down the chain.
bool CFlashUI_Block::Dispatch(const CFlashRequest& request) {
  return commands_.Run(request) || CFlashUI_VolumeMuteSolo::Dispatch(request);
}

void CFlashUI_Block::App_SetBlockVariation(const CFlashRequest& request) {
  bridge::TraceHandlerName("CFlashUI_Block::App_SetBlockVariation");
  // The arguments are track (number), part (number) and block id (text).
  const int track = request.Number(0);
  const int part = request.Number(1);
  const std::string& blockId = request.Text(2);
  bridge::TraceArgument(1, "트랙인덱스", track);
  bridge::TraceArgument(1, "파트인덱스", part);
  bridge::TraceArgument(1, "블럭아이디", blockId);
  // A block that does not fit the cell changes nothing.
  if (core() == nullptr || !engine::IsCellChoice(*core(), track, part, blockId)) return;
  (void)core()->Timeline().SetBlockVariation(track, part, blockId);
}

void CFlashUI_Block::App_GetBlockItemList(const CFlashRequest& request) {
  bridge::TraceHandlerName("CFlashUI_Block::App_GetBlockItemList");
  const int track = request.Number(0);
  const int part = request.Number(1);
  bridge::TraceArgument(1, "트랙인덱스", track);
  bridge::TraceArgument(1, "파트인덱스", part);
  if (core() == nullptr) return;
  // With no choices the handler returns and sends no reply, which is not the same as replying with
  // an empty table.
  const auto choices = engine::CellBlockChoices(*core(), track, part);
  if (!choices) return;  // no list: no reply
  CFlashReply reply(view());
  for (const engine::CellBlockChoice& choice : *choices) {
    // A mark of three or more characters is split into its first three single characters as extra
    // columns, so mark "ABC" gives name, id, "A", "B", "C". A shorter mark gives a two-column row.
    if (choice.mark.size() >= 3) {
      const std::string_view mark(choice.mark);
      reply.AddRow({choice.name, choice.blockId, mark.substr(0, 1), mark.substr(1, 1), mark.substr(2, 1)});
    } else {
      reply.AddRow({choice.name, choice.blockId});
    }
  }
  reply.ReturnTable();
}

void CFlashUI_Block::App_PreplayBlockVariation(const CFlashRequest& request) {
  bridge::TraceHandlerName("CFlashUI_Block::App_PreplayBlockVariation");
  const int track = request.Number(0);
  const int part = request.Number(1);
  const std::string& blockId = request.Text(2);
  bridge::TraceArgument(1, "트랙인덱스", track);
  bridge::TraceArgument(1, "파트인덱스", part);
  bridge::TraceArgument(1, "블럭아이디", blockId);
  if (core() == nullptr) return;
  const auto sound = engine::CellBlockPreview(*core(), track, part, blockId);
  // When no preview sound is found, StartPreview is still called, with an empty path and an empty
  // range.
  engine::StartPreview(*core(), sound ? sound->soundPath : std::string(), sound ? sound->startAndEnd : std::string());
}

void CFlashUI_Block::App_InitAllBlock(const CFlashRequest&) {
  bridge::TraceHandlerName("CFlashUI_Block::App_InitAllBlock");
  if (core() == nullptr) return;
  // The object's own reporter is preferred and the core's is the fallback. With neither, or with
  // any answer other than yes, the blocks stay as they are.
  const settings::MessageReporter* reporter = messages() != nullptr ? messages() : core()->Messages();
  if (reporter == nullptr ||
      reporter->ShowMessageDialog(settings::msg::kAskInitAllBlocks, settings::MessageType::YesNo) !=
          settings::kResultYes)
    return;
  core()->Timeline().ClearAllBlocks();
}

void CFlashUI_Block::Flash_SetBlockVariation(int track, int part, const std::string& blockName,
                                             const std::string& endMark) {
  bridge::TraceHandlerName("CFlashUI_Block::Flash_SetBlockVariation");
  CFlashCall call(view(), "Flash_SetBlockVariation");
  // Fields go in the order track, part, name, end mark.
  call.AddNumber(track).AddNumber(part).AddString(blockName == "OFF" ? "0" : blockName).AddString(endMark);
  call.Invoke();
}
