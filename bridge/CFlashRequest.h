// A decoded UI request (or the decoded answer of an outgoing call).
#pragma once

#include <string>
#include <string_view>
#include <vector>

struct CFlashRequest {
  // The arguments in document order, every one as text (numbers included).
  std::vector<std::string> args;
  // The command name, e.g. "App_LoadTempo".
  std::string name;

  // Argument typing of the commands: positions beyond the end take their
  // default (0, empty text); surplus arguments are never looked at.
  // A number is read like atoi: leading white space, optional sign, digits up
  // to the first other character, 0 without digits; clamped to the int range.
  int Number(size_t position) const;
  const std::string& Text(size_t position) const;
};

// Decodes one `<invoke>` text (a UI request, or a movie's answer such as
// `<string>x</string>`) into `request`. Clears `request` first. Returns false
// for an empty text, "<undefined/>", text that is not well-formed XML, a
// document that carries a DOCTYPE (no DTD is ever read), or, for a request,
// one without /invoke/@name.
bool ParseInvoke(std::string_view text, CFlashRequest& request);

// Decodes a movie's answer to an outgoing call: the same selection of
// string and number elements, without requiring an <invoke> root.
bool ParseAnswer(std::string_view text, std::vector<std::string>& results);
