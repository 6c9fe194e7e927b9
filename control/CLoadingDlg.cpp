/*
 * Shows the loading movie in a dimming overlay frame and passes each progress value to it through
 * a Flash call. Show opens the frame once and then replays the stored position. SetPos stores a
 * clamped value even while the dialog is closed, so a position set before Show reaches the movie
 * when the frame opens.
 */
#include "control/CLoadingDlg.h"

#include <algorithm>

#include "bridge/CFlashCall.h"
#include "control/SkinMovies.h"

CLoadingDlg::CLoadingDlg(const control::DialogHost& host, std::string_view siteName)
    : host_(host),
      style_(siteName == "QLN" ? ProgressStyle::kPicture : ProgressStyle::kStandard),
      view_(host.shell, host.shell.NewViewId("loading")) {
  commands_.SetView(&view_);
  commands_.SetEngine(host_.engine);
  commands_.SetMessages(host_.messages);
  commands_.SetCore(host_.core);
  commands_.SetViewKind(bridge::ViewKind::kPopup);
  view_.SetCommands(&commands_);
}

CLoadingDlg::~CLoadingDlg() { Close(); }

bool CLoadingDlg::Show() {
  // A second Show on an open dialog returns true and neither reloads the movie nor opens another
  // frame.
  if (open_) return true;
  if (!host_.skin.LoadMovie(view_, control::kMovieLoading) || !view_.HasMovie()) return false;
  control::DialogFrame frame;
  frame.viewId = view_.id();
  frame.label = "Loading";
  frame.shape = host_.skin.GetShape(control::kMovieLoading).value_or(control::DefaultShape(control::kMovieLoading));
  frame.dimsMainView = true;
  frame.placement = host_.shell.PlacementFor(false);
  // open_ is set before the replay below, because SetPos sends nothing while it is false.
  open_ = true;
  host_.shell.OpenDialogFrame(std::move(frame));
  SetPos(position_);
  return true;
}

void CLoadingDlg::SetPos(int position) {
  // For example, 150 is stored as 100 and -5 as 0.
  position_ = std::clamp(position, 0, 100);
  if (!open_) return;
  CFlashCall(&view_, "Flash_SetLoadingProgress")
      .AddNumber(position_)
      .AddString(style_ == ProgressStyle::kPicture ? "picture" : "standard")
      .Invoke();
}

void CLoadingDlg::Close() {
  if (!open_) return;
  open_ = false;
  host_.shell.CloseFrame(view_.id());
}
