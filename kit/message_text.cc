#include "kit/message_text.h"

namespace kit {

std::string quote(std::string_view text) {
  if (text.size() <= kQuotedLength) return "'" + std::string(text) + "'";
  // Room for the marks of the cut; a UTF-8 character is not split (its
  // continuation bytes are 10xxxxxx).
  std::size_t cut = kQuotedLength - 3;
  while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
  return "'" + std::string(text.substr(0, cut)) + "...' (" + std::to_string(text.size()) +
         " bytes)";
}

std::string printable(std::string_view message) {
  std::string out;
  out.reserve(message.size());
  for (char ch : message) {
    if (ch == '\0') {
      out += "\\0";
    } else {
      out += ch;
    }
  }
  return out;
}

}  // namespace kit
