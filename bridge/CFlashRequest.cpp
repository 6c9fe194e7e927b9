#include "bridge/CFlashRequest.h"

#include <algorithm>
#include <climits>
#include <new>
#include <pugixml.hpp>

#include "platform/Text.h"

namespace {

// The movies' dialect, as the selections below read it:
//   <invoke name="App_X" returntype="xml"><arguments>
//     <string>text</string> <number>7</number> <true/> <null/>
//     <array><property id="0"><string>..</string></property></array>
//   </arguments></invoke>
// Only string and number elements carry arguments, wherever they sit, in
// document order; true/false/null/undefined carry none, arrays and objects
// are flattened. "returntype" is not read.
constexpr std::string_view kUndefined = "<undefined/>";
constexpr std::string_view kNullText = "null";

// The whole text content of an element (string-value), built without
// recursion so that deeply nested input cannot exhaust the stack.
std::string ElementText(const pugi::xml_node& element) {
  std::string text;
  for (pugi::xml_node node = element.first_child(); node;) {
    if (node.type() == pugi::node_pcdata || node.type() == pugi::node_cdata) text += node.value();
    if (node.first_child()) {
      node = node.first_child();
      continue;
    }
    while (node != element && !node.next_sibling()) node = node.parent();
    if (node == element) break;
    node = node.next_sibling();
  }
  return text;
}

// Parses `text`; false unless it is one well-formed document without a
// DOCTYPE. Entities: only the five predefined ones and character references
// are resolved; pugixml never reads a DTD or an external entity, and a
// document that declares one is refused outright (as a DTD-prohibiting
// parser would), so no declared entity can be expanded.
bool LoadDocument(std::string_view text, pugi::xml_document& document) {
  const unsigned options = pugi::parse_default | pugi::parse_doctype;
  const pugi::xml_parse_result result =
      document.load_buffer(text.data(), text.size(), options, pugi::encoding_utf8);
  if (!result) return false;
  for (pugi::xml_node node = document.first_child(); node; node = node.next_sibling())
    if (node.type() == pugi::node_doctype) return false;
  return true;
}

bool SelectArguments(const pugi::xml_document& document, std::vector<std::string>& args) {
  thread_local const pugi::xpath_query kArguments("//string|//number");
  // A union is not ordered by itself; the arguments are read in document order.
  pugi::xpath_node_set nodes = kArguments.evaluate_node_set(document);
  nodes.sort();
  args.reserve(nodes.size());
  for (const pugi::xpath_node& item : nodes) {
    if (!item.node()) return false;
    std::string value = ElementText(item.node());
    if (value == kNullText) value.clear();
    args.push_back(std::move(value));
  }
  return true;
}

enum class NameRule { kRequired, kNotRead };

bool Decode(std::string_view text, NameRule nameRule, std::string& name, std::vector<std::string>& args) {
  if (text.empty() || text == kUndefined) return false;
  try {
    pugi::xml_document document;
    if (!LoadDocument(text, document)) return false;
    if (nameRule == NameRule::kRequired) {
      thread_local const pugi::xpath_query kName("/invoke/@name");
      const pugi::xpath_node found = kName.evaluate_node(document);
      if (!found.attribute()) return false;
      name = found.attribute().value();
    }
    if (SelectArguments(document, args)) return true;
  } catch (const std::bad_alloc&) {
  } catch (const pugi::xpath_exception&) {
  }
  name.clear();
  args.clear();
  return false;
}

}  // namespace

int CFlashRequest::Number(size_t position) const {
  if (position >= args.size()) return 0;
  return static_cast<int>(std::clamp<long long>(platform::ParseLeadingInt(args[position]), INT_MIN, INT_MAX));
}

const std::string& CFlashRequest::Text(size_t position) const {
  static const std::string kEmpty;
  return position < args.size() ? args[position] : kEmpty;
}

bool ParseInvoke(std::string_view text, CFlashRequest& request) {
  request.args.clear();
  request.name.clear();
  return Decode(text, NameRule::kRequired, request.name, request.args);
}

bool ParseAnswer(std::string_view text, std::vector<std::string>& results) {
  results.clear();
  std::string unusedName;
  return Decode(text, NameRule::kNotRead, unusedName, results);
}
