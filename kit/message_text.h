// Texts from the user's input as the kit's messages show them: quoted and
// cut to a length that keeps an error line a line, and the whole message
// made printable, so that no byte of the input cuts it short.
#ifndef KIT_MESSAGE_TEXT_H_
#define KIT_MESSAGE_TEXT_H_

#include <cstddef>
#include <string>
#include <string_view>

namespace kit {

// Longest text that quote() shows whole, in bytes.
constexpr std::size_t kQuotedLength = 64;

// 'text', or for a longer text its start (cut before a character, not
// inside one) and its length: 'abc...' (10485760 bytes).
std::string quote(std::string_view text);

// `message` with each NUL byte written as \0: a C string would end there.
std::string printable(std::string_view message);

}  // namespace kit

#endif  // KIT_MESSAGE_TEXT_H_
