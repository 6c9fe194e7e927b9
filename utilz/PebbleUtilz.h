// libPebbleUtilzU.so: small general helpers linked by the control. The six
// functions below are the library's only exports, under their C++ (mangled)
// names. Texts are UTF-8; buffer lengths count chars of the buffer.
#pragma once

#define PEBBLEUTILZ_EXPORT __attribute__((visibility("default")))

inline constexpr int kPebbleGuidBufferLength = 37;  // 36 characters + terminator
inline constexpr int kPebbleMaxPath = 260;          // path buffers, terminator included
inline constexpr unsigned int kSelectFolderDefaultFlags = 81;

// Writes a new unique id (36 characters, lower-case hex with hyphens, no
// braces) into `out`, which holds at least kPebbleGuidBufferLength chars.
// False when `out` is null.
PEBBLEUTILZ_EXPORT bool CreateGUID(char* out);

// Lets the user pick a folder with the desktop's folder picker, starting at
// `initialFolder` (empty: the picker's default place). `outPath` holds
// kPebbleMaxPath chars; it is cleared first and receives the picked folder.
// True when a folder was picked. False, with an empty `outPath`, when the
// user cancels, there is no desktop, the initial folder is longer than
// kPebbleMaxPath chars or the picked path does not fit. `ownerWindow` is
// accepted for callers that have one; flags 0 mean the default
// (kSelectFolderDefaultFlags); the picker only ever returns folders.
PEBBLEUTILZ_EXPORT bool SelectFolder(const char* initialFolder, char* outPath, void* ownerWindow,
                                     const char* title, unsigned int flags);

// As above, but the picker starts at the folder stored under `profileKey` in
// section `profileSection` of the user's profile store, and a picked folder is
// stored back there. A null section or one of 261 chars or more, or a null
// key, is refused.
PEBBLEUTILZ_EXPORT bool SelectFolder(const char* profileSection, char* outPath, void* ownerWindow,
                                     const char* title, unsigned int flags, const char* profileKey);

// Lets the user name a file to write with the desktop's save-file chooser,
// starting at `initialPath` (a folder and a proposed file name); the chooser
// asks before an existing file is replaced. `outPath` holds kPebbleMaxPath
// chars; it is cleared first and receives the chosen path. False, with an
// empty `outPath`, as for SelectFolder.
// After false, errno is ENOENT when the desktop has no save-file chooser
// installed (neither zenity nor kdialog), so the caller can say what to
// install; otherwise 0.
PEBBLEUTILZ_EXPORT bool SelectSaveFile(const char* initialPath, char* outPath, void* ownerWindow, const char* title);

// Posts a bug report (name, e-mail, subject, description and, when
// `dumpFile` is not empty, that file) to the bug-report form, whose address
// is BugReportUrl in section PebbleUtilz of the profile store (default: the
// local reference service). A failure shows the server's answer in a message
// box titled "업로드 오류" (on stderr without a desktop). Null texts count as empty.
PEBBLEUTILZ_EXPORT void SendBugReport(const char* name, const char* email, const char* subject,
                                      const char* description, const char* dumpFile);

// Copies the text of the calling thread's last error (errno) into `out`, at
// most `length` chars with the terminator, never cutting a character in half.
// A null buffer or a length of 0 or less leaves everything untouched.
// (The exported name keeps its historical spelling.)
PEBBLEUTILZ_EXPORT void ShowLastErrorMessge(char* out, int length);
