/*
 * Answers the song-part commands, each looked up by name in a table the constructor fills and
 * passed on to CFlashUI_BasicInfo when unknown here. Part changes go to the core's timeline, which
 * holds the song's parts; insert and copy first check the edition's part limit, and delete first
 * asks the user. The chord list builds, for each chord choice, a row ending in a file address of
 * its image, built only from a checked file name. The Flash_ methods push part changes back to
 * this object's view as calls with fixed argument orders.
 */
#include "bridge/CFlashUI_Part.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <system_error>

#include "bridge/CFlashCall.h"
#include "bridge/CFlashReply.h"
#include "bridge/FlashTrace.h"
#include "bridge/FlashValues.h"
#include "engine/ArrangementChoices.h"
#include "engine/CEngineMain.h"
#include "engine/PreviewRequests.h"
#include "platform/Text.h"
#include "settings/MessageKeys.h"
#include "settings/MessageReporter.h"
#include "settings/SettingsStore.h"

namespace {

// Accepts only ASCII letters and digits, so the movie's size and colour texts cannot bring a
// slash, dot or other path sign into the image path. An empty text passes.
bool IsAlphanumeric(const std::string& text) {
  for (const char c : text)
    if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'))) return false;
  return true;
}

// Compares byte by byte in ASCII case, so "on", "On" and "ON" all match "ON". Each char goes
// through unsigned char because tolower on a negative char is undefined.
bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
  return true;
}

}  // namespace

CFlashUI_Part::CFlashUI_Part() {
  commands_.Add("App_InsertPart", this, &CFlashUI_Part::App_InsertPart);
  commands_.Add("App_DeletePart", this, &CFlashUI_Part::App_DeletePart);
  commands_.Add("App_CopyPastePart", this, &CFlashUI_Part::App_CopyPastePart);
  commands_.Add("App_SetCodeVariation", this, &CFlashUI_Part::App_SetCodeVariation);
  commands_.Add("App_MovePart", this, &CFlashUI_Part::App_MovePart);
  commands_.Add("App_GetCodeInfoList", this, &CFlashUI_Part::App_GetCodeInfoList);
  commands_.Add("App_PreplayCodeVariation", this, &CFlashUI_Part::App_PreplayCodeVariation);
  commands_.Add("App_SetPartName", this, &CFlashUI_Part::App_SetPartName);
  commands_.Add("App_SetBlockOffForPart", this, &CFlashUI_Part::App_SetBlockOffForPart);
}

// The run stops at the first table that knows the name, so a name added here hides one of the same
// name in CFlashUI_Block's chain.
bool CFlashUI_Part::Dispatch(const CFlashRequest& request) {
  return commands_.Run(request) || CFlashUI_BasicInfo::Dispatch(request);
}

// The view's own message facility comes first; the core's serves only when the view has none.
const settings::MessageReporter* CFlashUI_Part::Reporter() const {
  if (messages() != nullptr) return messages();
  return core() != nullptr ? core()->Messages() : nullptr;
}

// Editions where the limit does not apply, and a missing core, always have room. With 29 parts the
// answer is true; with 30 it is false, and the message is shown only when a reporter exists.
bool CFlashUI_Part::RoomForAnotherPart() const {
  if (core() == nullptr || !core()->PartLimitApplies()) return true;
  if (static_cast<int>(core()->Song().parts.size()) < kMaxParts) return true;
  if (const settings::MessageReporter* reporter = Reporter())
    reporter->ShowErrorMessage(settings::msg::kErrorPartLimit, settings::Delivery::Send);
  return false;
}

std::string CFlashUI_Part::CodeImageAddress(const std::string& programFolder, const std::string& imageSize,
                                            const std::string& colourId, const std::string& codeId) {
  std::string path;
  if (!programFolder.empty() && IsAlphanumeric(imageSize) && IsAlphanumeric(colourId)) {
    path = platform::Format("%s/img/code/code-graph_%s_%03d", programFolder.c_str(), imageSize.c_str(),
                            static_cast<int>(platform::ParseLeadingInt(codeId)));
    if (!colourId.empty() && imageSize != "L") path += "_" + colourId;
    path += ".png";
    // The error_code form makes a failed lookup return false instead of throwing.
    std::error_code ignored;
    if (!std::filesystem::is_regular_file(path, ignored)) path.clear();
  }
  for (char& c : path)
    if (c == '\\') c = '/';
  return "file://" + path;
}

// A negative target becomes 0; the timeline is redrawn only when the insert succeeds. No reply is
// sent.
void CFlashUI_Part::App_InsertPart(const CFlashRequest& request) {
  bridge::TraceHandlerName("CFlashUI_Part::App_InsertPart");
  const int target = request.Number(0);
  const std::string& codeId = request.Text(1);
  const std::string& name = request.Text(2);
  bridge::TraceArgument(1, "대상 파트 번호", target);
  bridge::TraceArgument(1, "코드아이디", codeId);
  bridge::TraceArgument(1, "파트이름", name);
  if (core() == nullptr || !RoomForAnotherPart()) return;
  if (core()->Timeline().InsertPart(std::max(target, 0), codeId, name, "", false)) core()->Timeline().UpdateTimeline();
}

// Deleting needs a yes from the dialog, so without a core or a reporter nothing is deleted and the
// reply is 0. The removal is pushed to the movie through the core's pusher only after it succeeds.
void CFlashUI_Part::App_DeletePart(const CFlashRequest& request) {
  bridge::TraceHandlerName("CFlashUI_Part::App_DeletePart");
  const int part = request.Number(0);
  bridge::TraceArgument(1, "파트번호", part);
  bool deleted = false;
  const settings::MessageReporter* reporter = Reporter();
  if (core() != nullptr && reporter != nullptr &&
      reporter->ShowMessageDialog(settings::msg::kAskDeletePart, settings::MessageType::YesNo) ==
          settings::kResultYes) {
    deleted = core()->Timeline().DeletePart(part, false);
    if (deleted) core()->Pusher().Push("Flash_DeletePart", {part});
  }
  CFlashReply(view()).ReturnNumber(deleted ? 1 : 0, ReplyLogging::kLogged);
}

// The part limit is checked here too, since a copy adds a part. No reply.
void CFlashUI_Part::App_CopyPastePart(const CFlashRequest& request) {
  bridge::TraceHandlerName("CFlashUI_Part::App_CopyPastePart");
  const int target = request.Number(0);
  const int source = request.Number(1);
  bridge::TraceArgument(1, "대상파트", target);
  bridge::TraceArgument(1, "원본파트", source);
  if (core() == nullptr || !RoomForAnotherPart()) return;
  (void)core()->Timeline().CopyPart(target, source);  // times recomputed inside
}

// The timeline's result is discarded; no reply.
void CFlashUI_Part::App_SetCodeVariation(const CFlashRequest& request) {
  bridge::TraceHandlerName("CFlashUI_Part::App_SetCodeVariation");
  const int part = request.Number(0);
  const std::string& codeId = request.Text(1);
  bridge::TraceArgument(1, "파트 번호", part);
  bridge::TraceArgument(1, "코드아이디", codeId);
  if (core() != nullptr) (void)core()->Timeline().SetPartCode(part, codeId);
}

// Only the exact text "TRUE" means before; any other value means after. Moving a part onto itself
// is refused with 0 without calling the timeline.
void CFlashUI_Part::App_MovePart(const CFlashRequest& request) {
  bridge::TraceHandlerName("CFlashUI_Part::App_MovePart");
  const int target = request.Number(0);
  const int moving = request.Number(1);
  const bool before = request.Text(2) == "TRUE";
  bridge::TraceArgument(1, "대상 파트", target);
  bridge::TraceArgument(1, "옴길 파트", moving);
  bridge::TraceArgument(1, "위치", before ? "앞" : "뒤");
  const bool moved = core() != nullptr && target != moving && core()->Timeline().MovePart(moving, target, before);
  CFlashReply(view()).ReturnNumber(moved ? 1 : 0, ReplyLogging::kLogged);
}

// Each row holds the chord text, its colour as the movie formats it, the code id and the image
// address. The part and rating are passed to CodeChoices as they come; without a core the table is
// empty but still sent.
void CFlashUI_Part::App_GetCodeInfoList(const CFlashRequest& request) {
  bridge::TraceHandlerName("CFlashUI_Part::App_GetCodeInfoList");
  const int part = request.Number(0);
  const std::string& imageSize = request.Text(1);
  const std::string& colourId = request.Text(2);
  const int rating = request.Number(3);
  bridge::TraceArgument(1, "파트 번호", part);
  bridge::TraceArgument(1, "이미지사이즈", imageSize);
  bridge::TraceArgument(1, "컬러아이디", colourId);
  bridge::TraceArgument(1, "추천/보통/그럭 아이디", rating);
  CFlashReply reply(view());
  if (core() != nullptr) {
    const std::string& folder = core()->Settings().ModuleFolder();
    for (const engine::CodeChoice& choice : engine::CodeChoices(*core(), part, rating))
      reply.AddRow({choice.chordText, bridge::FormatColour(choice.colour), choice.codeId,
                    CodeImageAddress(folder, imageSize, colourId, choice.codeId)});
  }
  reply.ReturnTable();
}

// When no chord preview is found, StartPreview is still called, with an empty sound path and an
// empty range.
void CFlashUI_Part::App_PreplayCodeVariation(const CFlashRequest& request) {
  bridge::TraceHandlerName("CFlashUI_Part::App_PreplayCodeVariation");
  const std::string& codeId = request.Text(0);
  bridge::TraceArgument(1, "코드아이디", codeId);
  if (core() == nullptr) return;
  const auto sound = engine::ChordPreview(*core(), codeId);
  engine::StartPreview(*core(), sound ? sound->soundPath : std::string(), sound ? sound->startAndEnd : std::string());
}

// Out-of-range indexes, negative or not below the part count, are ignored without a reply. The new
// name goes into the part's chord code data, the song is marked modified, and the part is pushed
// back with its first chord as the code text.
void CFlashUI_Part::App_SetPartName(const CFlashRequest& request) {
  bridge::TraceHandlerName("CFlashUI_Part::App_SetPartName");
  const int part = request.Number(0);
  const std::string& name = request.Text(1);
  bridge::TraceArgument(1, "파트 인덱스", part);
  bridge::TraceArgument(1, "파트 이름", name);
  if (core() == nullptr) return;
  auto& parts = core()->Song().parts;
  if (part < 0 || part >= static_cast<int>(parts.size())) return;
  CData_Code& code = *parts[static_cast<size_t>(part)];
  code.codeText = name;
  core()->Timeline().SetModified(true);
  Flash_SetPart(part, code.codeText, code.chord1, code.codeId);
}

// Any text other than "ON" in any case switches the part's cells off; the timeline's result is
// discarded.
void CFlashUI_Part::App_SetBlockOffForPart(const CFlashRequest& request) {
  bridge::TraceHandlerName("CFlashUI_Part::App_SetBlockOffForPart");
  const int part = request.Number(0);
  const std::string& onOff = request.Text(1);
  bridge::TraceArgument(1, "파트인덱스", part);
  bridge::TraceArgument(1, "온오프", onOff);
  if (core() != nullptr) (void)core()->Timeline().SetPartBlocksOn(part, EqualsIgnoringCase(onOff, "ON"));
}

// The arguments go out in this order: part, name, code, code id, code type; the movie reads them
// by position.
void CFlashUI_Part::Flash_InsertPart(int part, const std::string& name, const std::string& code,
                                     const std::string& codeId, const std::string& codeType) {
  bridge::TraceHandlerName("CFlashUI_Part::Flash_InsertPart");
  CFlashCall call(view(), "Flash_InsertPart");
  call.AddNumber(part).AddString(name).AddString(code).AddString(codeId).AddString(codeType);
  call.Invoke();
}

void CFlashUI_Part::Flash_DeletePart(int part) {
  bridge::TraceHandlerName("CFlashUI_Part::Flash_DeletePart");
  CFlashCall call(view(), "Flash_DeletePart");
  call.AddNumber(part);
  call.Invoke();
}

void CFlashUI_Part::Flash_SetPart(int part, const std::string& name, const std::string& code,
                                  const std::string& codeId) {
  bridge::TraceHandlerName("CFlashUI_Part::Flash_SetPart");
  CFlashCall call(view(), "Flash_SetPart");
  call.AddNumber(part).AddString(name).AddString(code).AddString(codeId);
  call.Invoke();
}
