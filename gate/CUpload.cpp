/*
 * Keeps the gate's values in a list with unique names, in first-insertion order. RunUpload skips
 * the upload when "songid" already holds a non-zero id. Otherwise it runs the dialog over a copy
 * of the values and stores the id it returns as "songid".
 */
#include "gate/CUpload.h"

#include "gate/CUploadDlg.h"

namespace gate {

// The number is stored as decimal text, so it is uploaded like any other text value.
void CUpload::SetNumber(int kind, const std::string& name, int value) { (void)SetText(kind, name, std::to_string(value)); }

bool CUpload::SetText(int kind, const std::string& name, const std::string& value) {
  for (CUploadValue& entry : values_) {
    // A repeated name keeps its first kind and position; only the value changes.
    if (entry.name == name) {
      entry.value = value;
      return true;
    }
  }
  values_.push_back({kind, name, value});
  return true;
}

std::string CUpload::GetValue(const std::string& name) {
  for (const CUploadValue& entry : values_)
    if (entry.name == name) return entry.value;
  return {};
}

bool CUpload::RunUpload(UploadWindow* parent) {
  const std::string songId = GetValue("songid");
  // Only an empty id or exactly "0" counts as not uploaded yet.
  if (!songId.empty() && songId != "0") return true;  // already on the site
  if (parent == nullptr) return false;
  CUploadDlg dialog(*parent, values_);
  if (!dialog.DoModal()) return false;
  (void)SetText(kTextValue, "songid", dialog.SongId());
  return true;
}

}  // namespace gate
