/*
 * Draws one progress line that is rewritten in place: SetLabel resets it to 0% and draws,
 * SetProgress redraws only on a visible change, and Finish ends the line. One mutex guards all
 * state, so reports may come from any thread, and DrawLocked expects it held.
 */
#include "tools/render/TerminalProgress.h"

#include <algorithm>

namespace render_tool {
namespace {

constexpr int kBarWidth = 30;

}  // namespace

void TerminalProgress::SetLabel(const std::string& label) {
  std::lock_guard lock(mutex_);
  if (label == label_) return;
  label_ = label;
  permille_ = 0;
  DrawLocked();
}

void TerminalProgress::SetProgress(long long position, long long range) {
  std::lock_guard lock(mutex_);
  // Example: position 37 of range 200 gives 185 permille, drawn as 5 of 30 marks and 18%.
  const int permille = range > 0 ? static_cast<int>(std::clamp(position * 1000 / range, 0LL, 1000LL)) : 0;
  // Redraw only when the bar moves a visible step.
  if (permille / 5 == permille_ / 5) return;
  permille_ = permille;
  DrawLocked();
}

void TerminalProgress::Finish() {
  std::lock_guard lock(mutex_);
  if (enabled_ && drawn_) std::fputs("\n", out_);
  drawn_ = false;
}

void TerminalProgress::DrawLocked() {
  if (!enabled_) return;
  const int filled = std::max(0, permille_) * kBarWidth / 1000;
  std::string bar(static_cast<size_t>(filled), '#');
  bar.append(static_cast<size_t>(kBarWidth - filled), '.');
  std::fprintf(out_, "\r\033[K%-22s [%s] %3d%%", label_.c_str(), bar.c_str(), std::max(0, permille_) / 10);
  std::fflush(out_);
  drawn_ = true;
}

}  // namespace render_tool
