// The gate's upload dialog: shows the step "3/3", the work's title and body
// text and a progress bar over the control's window, uploads the values on a
// worker thread with GenericHTTPClient, and ends with the new song id (OK),
// "Transfer Error" + the error text, or "Transfer canceled" (Cancel).
//
// The worker reports only through messages posted to the UI thread, in the
// order it sends them: 2135 progress, then one of 2026 done, 2027 failed,
// 2025 cancelled.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include "gate/CUpload.h"
#include "services/GenericHTTPClient.h"

namespace gate {

inline constexpr uint32_t kUploadCancelledMessage = 2025;
inline constexpr uint32_t kUploadDoneMessage = 2026;
inline constexpr uint32_t kUploadFailedMessage = 2027;

inline constexpr char kTransferErrorText[] = "Transfer Error";
inline constexpr char kTransferCanceledText[] = "Transfer canceled";
inline constexpr char kTransportErrorText[] = "(Code : 1-1)";

class CUploadDlg {
 public:
  CUploadDlg(UploadWindow& parent, std::vector<CUploadValue> values);
  ~CUploadDlg();
  CUploadDlg(const CUploadDlg&) = delete;
  CUploadDlg& operator=(const CUploadDlg&) = delete;

  // Shows the dialog and runs it until the upload ends; true (OK) when the
  // song was published.
  bool DoModal();
  const std::string& SongId() const { return songId_; }

 private:
  void Upload();  // the worker
  void Post(uint32_t message, uintptr_t wParam = 0, intptr_t lParam = 0);
  void OnMessage(uint32_t message, uintptr_t wParam, intptr_t lParam);
  std::string Value(const std::string& name) const;

  UploadWindow& parent_;
  std::vector<CUploadValue> values_;
  services::GenericHTTPClient client_;
  std::thread worker_;
  // Written by the worker before it posts its end message; read after it.
  std::string songId_;
  std::string errorText_;
  long long total_ = 0;
  bool ended_ = false;
  bool ok_ = false;
};

}  // namespace gate
