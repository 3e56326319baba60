// Test support: a small, strict XML reader, enough to check that a written
// SVG file is well-formed and to look at its elements and texts. Rejects
// mismatched or unclosed tags, bad attribute syntax, repeated attributes,
// unknown entities and content outside the root element.
#ifndef PLOT_XML_TEST_SUPPORT_H_
#define PLOT_XML_TEST_SUPPORT_H_

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace plot_testing {

// Reads an XML text held in memory in one forward pass and builds a tree of elements that owns its
// strings. One reader keeps a single position and a single failure flag: the small helpers test
// and advance the position, and element() calls itself for each child. The first failure sets the
// flag, and the callers leave as soon as they see it. A tree from a failed parse may be half
// filled, so use it only when parse() returned true.
struct XmlElement {
  std::string name;
  std::vector<std::pair<std::string, std::string>> attributes;
  std::string text;  // character data directly inside this element
  std::vector<XmlElement> children;

  // Null means the attribute is absent, which differs from one present with an empty value. The
  // pointer goes into the attributes vector, so adding an attribute may invalidate it. The reader
  // itself uses this to find repeated attributes.
  const std::string* attribute(const std::string& key) const {
    for (const auto& a : attributes) {
      if (a.first == key) return &a.second;
    }
    return nullptr;
  }
};

class XmlReader {
 public:
  // Keeps a reference, not a copy: the document must outlive the reader.
  explicit XmlReader(const std::string& doc) : s_(doc) {}

  // Meant for one call per reader and a fresh root, since the position is never reset and
  // element() appends to whatever text, attributes and children the root already holds. On success
  // error comes back empty.
  bool parse(XmlElement& root, std::string& error) {
    skip_prolog();
    if (!failed_ && !(at('<') && is_name_start(peek(1)))) fail("no root element");
    if (!failed_) element(root, 0);
    if (!failed_) skip_misc();
    // Only blanks, comments and processing instructions may follow the root, so after skip_misc()
    // the position must be the end; "<a/><b/>" stops at the second '<'.
    if (!failed_ && p_ != s_.size()) fail("content after the root element");
    error = error_;
    return !failed_;
  }

 private:
  static bool is_name_start(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c == ':';
  }
  static bool is_name_char(char c) {
    return is_name_start(c) || (c >= '0' && c <= '9') || c == '-' || c == '.';
  }
  static bool is_space(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

  // Past the end this gives '\0' instead of reading out of range, so at() and the name tests need
  // no bounds check of their own.
  char peek(size_t ahead = 0) const { return p_ + ahead < s_.size() ? s_[p_ + ahead] : '\0'; }
  bool at(char c) const { return peek() == c; }
  bool starts(const char* t) const {
    return s_.compare(p_, std::char_traits<char>::length(t), t) == 0;
  }
  // Keeps the first message only. A caller may therefore report a broader error after a helper has
  // failed without hiding the precise one.
  void fail(const std::string& why) {
    if (!failed_) error_ = why + " at byte " + std::to_string(p_);
    failed_ = true;
  }
  void skip_space() {
    while (p_ < s_.size() && is_space(s_[p_])) ++p_;
  }
  void skip_past(const char* end) {
    // On failure the byte reported is where the search began, because p_ moves to the end only
    // afterwards.
    const size_t q = s_.find(end, p_);
    if (q == std::string::npos) {
      fail(std::string("missing ") + end);
      p_ = s_.size();
    } else {
      p_ = q + std::char_traits<char>::length(end);
    }
  }
  void skip_misc() {
    for (;;) {
      skip_space();
      if (starts("<!--")) {
        skip_past("-->");
      } else if (starts("<?")) {
        skip_past("?>");
      } else {
        return;
      }
      if (failed_) return;
    }
  }
  void skip_prolog() {
    skip_misc();
    if (starts("<!DOCTYPE")) {
      // A '>' inside the bracketed internal subset does not end the DOCTYPE: in "<!DOCTYPE a
      // [<!ELEMENT a ANY>]>" the first '>' is met at depth 1, the second at depth 0. If none ends
      // it, the position runs to the end and parse() reports a missing root.
      int depth = 0;
      while (p_ < s_.size()) {
        const char c = s_[p_++];
        if (c == '[') ++depth;
        if (c == ']') --depth;
        if (c == '>' && depth == 0) break;
      }
      skip_misc();
    }
  }
  std::string name() {
    if (!is_name_start(peek())) {
      fail("expected a name");
      return "";
    }
    const size_t b = p_;
    while (p_ < s_.size() && is_name_char(s_[p_])) ++p_;
    return s_.substr(b, p_ - b);
  }
  static void put_utf8(std::string& out, uint32_t cp) {
    // The lead byte tells the length, and each following byte carries six bits. U+25CF takes the
    // three-byte branch: 0xE0 | 2, 0x80 | 0x17, 0x80 | 0x0F, that is E2 97 8F.
    if (cp < 0x80) {
      out += static_cast<char>(cp);
    } else if (cp < 0x800) {
      out += static_cast<char>(0xC0 | (cp >> 6));
      out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
      out += static_cast<char>(0xE0 | (cp >> 12));
      out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | (cp >> 18));
      out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
      out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (cp & 0x3F));
    }
  }
  // Character data up to '<' (or the closing quote of an attribute value),
  // with references resolved.
  void char_data(std::string& out, char stop) {
    while (p_ < s_.size() && s_[p_] != stop && s_[p_] != '<') {
      if (s_[p_] != '&') {
        out += s_[p_++];
        continue;
      }
      const size_t semi = s_.find(';', p_);
      // Allows at most 11 characters between '&' and ';', so a bare '&' is not paired with a
      // semicolon far down the text. It also limits the digits that reach std::stoul.
      if (semi == std::string::npos || semi - p_ > 12) {
        fail("unterminated reference");
        return;
      }
      const std::string ref = s_.substr(p_ + 1, semi - p_ - 1);
      if (ref == "lt") {
        out += '<';
      } else if (ref == "gt") {
        out += '>';
      } else if (ref == "amp") {
        out += '&';
      } else if (ref == "quot") {
        out += '"';
      } else if (ref == "apos") {
        out += '\'';
      } else if (ref.size() >= 2 && ref[0] == '#') {
        const bool hex = ref[1] == 'x';
        const std::string digits = ref.substr(hex ? 2 : 1);
        // Checked beforehand because std::stoul would accept a sign or leading blanks, and throws
        // when there are no digits, as in "&#x;".
        if (digits.empty() || digits.find_first_not_of(hex ? "0123456789abcdefABCDEF"
                                                           : "0123456789") != std::string::npos) {
          fail("bad character reference");
          return;
        }
        put_utf8(out, static_cast<uint32_t>(std::stoul(digits, nullptr, hex ? 16 : 10)));
      } else {
        fail("unknown entity &" + ref + ";");
        return;
      }
      // Moves on only once the reference is resolved, so the errors above give the byte of the
      // '&'.
      p_ = semi + 1;
    }
  }
  void element(XmlElement& e, int depth) {
    // Bounds the recursion and with it the stack; the root is at depth 0.
    if (depth > 200) {
      fail("nesting too deep");
      return;
    }
    ++p_;  // '<'
    e.name = name();
    for (;;) {
      if (failed_) return;
      // Must be noted before the blanks are skipped. It is needed for an attribute only: "<a/>"
      // and "<a>" pass without a blank, "<a x='1'y='2'/>" does not.
      const bool spaced = is_space(peek());
      skip_space();
      if (starts("/>")) {
        p_ += 2;
        return;
      }
      if (at('>')) {
        ++p_;
        break;
      }
      if (!spaced) {
        fail("expected a blank before an attribute");
        return;
      }
      const std::string key = name();
      if (failed_) return;
      if (e.attribute(key)) {
        fail("repeated attribute " + key);
        return;
      }
      skip_space();
      if (!at('=')) {
        fail("expected '='");
        return;
      }
      ++p_;
      skip_space();
      const char quote = peek();
      if (quote != '"' && quote != '\'') {
        fail("expected a quoted value");
        return;
      }
      ++p_;
      std::string value;
      char_data(value, quote);
      if (failed_) return;
      // char_data() also stops at a '<' or at the end of the document, and neither may occur
      // before the closing quote.
      if (!at(quote)) {
        fail("'<' or end inside an attribute value");
        return;
      }
      ++p_;
      e.attributes.emplace_back(key, value);
    }
    for (;;) {
      // Text before, between and after the children is joined into the one string; where a child
      // stood in it is not recorded.
      char_data(e.text, '\0');
      if (failed_) return;
      if (p_ >= s_.size()) {
        fail("unclosed element " + e.name);
        return;
      }
      if (starts("</")) {
        p_ += 2;
        const std::string closing = name();
        skip_space();
        // When name() has already failed, its own message stands and this one is dropped.
        if (failed_ || closing != e.name || !at('>')) {
          fail("mismatched end tag for " + e.name);
          return;
        }
        ++p_;
        return;
      }
      if (starts("<!--")) {
        skip_past("-->");
      } else if (starts("<![CDATA[")) {
        // The 9 is the length of "<![CDATA[" and the 3 below that of "]]>". For "<![CDATA[ab]]>"
        // at byte 0, b is 9 and p_ ends at 14, leaving 14 - 3 - 9 = 2 characters, copied without
        // resolving references.
        const size_t b = p_ + 9;
        skip_past("]]>");
        if (!failed_) e.text += s_.substr(b, p_ - 3 - b);
      } else if (starts("<?")) {
        skip_past("?>");
      } else {
        e.children.emplace_back();
        // The reference to the new child stays valid during the call, which adds only to that
        // child's own vectors.
        element(e.children.back(), depth + 1);
      }
    }
  }

  const std::string& s_;
  size_t p_ = 0;
  bool failed_ = false;
  std::string error_;
};

inline bool parse_xml(const std::string& doc, XmlElement& root, std::string& error) {
  return XmlReader(doc).parse(root, error);
}

// Every element named `name` in document order.
inline void collect(const XmlElement& e, const std::string& name,
                    std::vector<const XmlElement*>& out) {
  // An element comes before its descendants, and e itself can match. The pointers lead into the
  // tree, so they hold only while it is neither changed nor destroyed.
  if (e.name == name) out.push_back(&e);
  for (const XmlElement& c : e.children) collect(c, name, out);
}

// The character data of an element and all its descendants.
inline std::string all_text(const XmlElement& e) {
  // An element's own text comes first, then its children's: "<a>x<b>y</b>z</a>" gives "xzy", not
  // the reading order.
  std::string t = e.text;
  for (const XmlElement& c : e.children) t += all_text(c);
  return t;
}

}  // namespace plot_testing

#endif  // PLOT_XML_TEST_SUPPORT_H_
