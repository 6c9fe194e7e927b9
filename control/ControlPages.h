// The control's own pages, built with the movies and carried inside the
// control's library (they belong to the program's window, not to an
// edition's skin): the shell page and the progress dialog's page.
#pragma once

#include <string>

namespace control {

std::string ShellPageHtml();
std::string ProgressPageHtml();

}  // namespace control
