// Where things live on this machine: the folder of a loaded module, the
// program's folder, and the user's temp, documents, config, cache and state folders
// (XDG base directories). Paths use '/'; folder results carry no trailing '/'.
#pragma once

#include <string>
#include <string_view>

namespace platform {

// Folder of the shared object (or executable) that contains `address`; pass
// the address of any function of that module. Empty when unknown.
std::string ModuleFolderOf(const void* address);
// Folder of the running executable.
std::string ProgramFolder();

std::string HomeFolder();
// $TMPDIR, else /tmp.
std::string TempFolder();
// XDG_DOCUMENTS_DIR (environment, then user-dirs.dirs), else $HOME/Documents.
std::string DocumentsFolder();
// $XDG_CONFIG_HOME, else $HOME/.config.
std::string ConfigFolder();
// $XDG_CACHE_HOME, else $HOME/.cache.
std::string CacheFolder();
// $XDG_STATE_HOME, else $HOME/.local/state.
std::string StateFolder();

// a + "/" + b without doubling the separator.
std::string JoinPath(std::string_view a, std::string_view b);
// Everything before the last '/', or "" when there is none.
std::string ParentFolder(std::string_view path);

bool FolderExists(const std::string& path);
bool FileExists(const std::string& path);
// Creates the folder and every missing parent, level by level. True when the
// folder exists afterwards.
bool CreateFolderPath(const std::string& path);

}  // namespace platform
