/*
 * Handles two commands that hand work to the core's host. The export's start result becomes a 1/0
 * reply. The upload step is queued on the core's loop, so the command returns to the movie before
 * the publication's dialogs run. Dispatch falls back to CFlashUI_Option.
 */
#include "bridge/CFlashUI_Export.h"

#include "bridge/CFlashReply.h"
#include "bridge/FlashTrace.h"
#include "engine/CEngineMain.h"

CFlashUI_Export::CFlashUI_Export() {
  commands_.Add("App_ExportSong", this, &CFlashUI_Export::App_ExportSong);
  commands_.Add("App_UploadStatusPopup", this, &CFlashUI_Export::App_UploadStatusPopup);
}

bool CFlashUI_Export::Dispatch(const CFlashRequest& request) {
  return commands_.Run(request) || CFlashUI_Option::Dispatch(request);
}

void CFlashUI_Export::App_ExportSong(const CFlashRequest& request) {
  bridge::TraceHandlerName("CFlashUI_Export::App_ExportSong");
  const int format = request.Number(0);
  const bool normalise = request.Number(1) != 0;
  bridge::TraceArgument(1, "format", format);
  bridge::TraceArgument(2, "normalise", normalise ? 1 : 0);
  // Without a core, or when the host does not start the export, the reply is 0.
  const bool started = core() != nullptr && core()->Host().StartSongExport(format, normalise);
  CFlashReply(view()).ReturnNumber(started ? 1 : 0, ReplyLogging::kLogged);
}

void CFlashUI_Export::App_UploadStatusPopup(const CFlashRequest& request) {
  bridge::TraceHandlerName("CFlashUI_Export::App_UploadStatusPopup");
  bridge::TraceArgument(1, "state", request.Text(0));
  // Answered before the publication's dialogs run.
  if (core() == nullptr) return;
  // The raw core pointer is captured by value and used when the loop runs the task, so the core
  // must outlive the queued task.
  engine::CEngineMain* const engine = core();
  engine->Loop().PostTask([engine] { engine->Host().PublishSongNow(); });
}
