// The upload gate as the control sees it, and the gate's one export. The order
// of the virtual operations of UploadCustomBase is the binary contract between
// the control and every gate library (Gate<site>.so): never reorder them.
//
// The control finds the factory by its exact exported name, the Itanium name
// of the declaration at the end of this file:
//   void* CreateGate()   _Z10CreateGatev
// It calls Init, then SetText/SetNumber for every value, Prepare, RunUpload,
// GetValue("songid"), and destroys the object through its destructor before
// it unloads the library. One object per publication; UI thread only.
#pragma once

#include <functional>
#include <string>

namespace gate {

inline constexpr char kCreateGateSymbol[] = "_Z10CreateGatev";

// Value kinds: sent as a text field, or as a file field whose value is the
// local path. Any other kind is kept but not sent.
enum ValueKind : int { kTextValue = 0, kFileValue = 1 };

// The control's window as the gate's upload dialog needs it: an overlay view
// with the step label, the two texts, a 0..100 progress bar and a Cancel
// button; modal message boxes; and the UI thread's event loop. Implemented by
// the control; every call on the UI thread except PostToUi. The window drops
// `onCancel` at HideUploadDialog: its code lives in the gate library, which
// is unloaded after the upload.
class UploadWindow {
 public:
  virtual void ShowUploadDialog(const std::string& step, const std::string& title, const std::string& body,
                                std::function<void()> onCancel) = 0;
  virtual void SetUploadProgress(int percent) = 0;
  virtual void HideUploadDialog() = 0;
  // A modal message box with an OK button.
  virtual void MessageBox(const std::string& text) = 0;
  // Runs `task` on the UI thread; callable from any thread.
  virtual void PostToUi(std::function<void()> task) = 0;
  // Runs the UI thread's events until `ended` returns true (a modal loop).
  virtual void RunModal(const std::function<bool()>& ended) = 0;

 protected:
  ~UploadWindow() = default;
};

class UploadCustomBase {
 public:
  virtual ~UploadCustomBase() = default;
  virtual bool Init() = 0;
  // Stores the value as decimal text.
  virtual void SetNumber(int kind, const std::string& name, int value) = 0;
  // Stores the value, or replaces it (keeping its place and kind) when the
  // name exists; names compare case-sensitively.
  virtual bool SetText(int kind, const std::string& name, const std::string& value) = 0;
  virtual bool Prepare() = 0;
  // Runs the upload dialog modally; true when the song is published or was
  // already published (a `songid` other than "" and "0").
  virtual bool RunUpload(UploadWindow* parent) = 0;
  // The value of `name`, or empty text.
  virtual std::string GetValue(const std::string& name) = 0;
};

// The intermediate class of the gate chain: no operations of its own.
class UploadCustomBase2 : public UploadCustomBase {};

}  // namespace gate

// The gate library's factory: a new gate object, or null when out of memory.
void* CreateGate();
