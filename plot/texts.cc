/*
 * Builds the strings a figure shows from numbers, unit labels and the deck's own text.
 * Report-style numbers are rendered into a padded field by the records code and then trimmed, and
 * legend_number shortens that result further; caption numbers come from std::to_chars instead.
 * Text bound for the plotting library goes through plot_safe, and its length is judged after
 * escaping, because escapes make it grow. drawable and all_drawable refuse what is too long, while
 * library_text cuts it.
 */
#include "plot/texts.h"

#include <charconv>

#include "records/render.h"
#include "solutions/boundary_types.h"

namespace plot {
namespace {

bool all_asterisks(const std::string& s) {
  return !s.empty() && s.find_first_not_of('*') == std::string::npos;
}

// False for a field such as ".0000", where a small value has been rounded away.
bool shows_nonzero_digit(const std::string& s) {
  return s.find_first_of("123456789") != std::string::npos;
}

}  // namespace

std::string trimmed(const char* text, int length) {
  int begin = 0;
  int end = length;
  while (begin < end && text[begin] == ' ') ++begin;
  while (end > begin && text[end - 1] == ' ') --end;
  return std::string(text + begin, static_cast<size_t>(end - begin));
}

std::string fixed_text(double value, int w, int d) {
  char field[64];
  const int n = records::render_fixed(field, value, w, d, 0, false);
  return trimmed(field, n);
}

std::string exponent_text(double value, bool single) {
  char field[16];
  const int n = records::render_exponent(field, value, 13, 6, 1, 'E', single);
  return trimmed(field, n);
}

std::string legend_number(double value) {
  std::string s = fixed_text(value, 12, 4);
  if (value == 0) return "0";
  if (!all_asterisks(s) && shows_nonzero_digit(s)) {
    const size_t point = s.find('.');
    if (point != std::string::npos) {
      size_t end = s.size();
      while (end > point + 1 && s[end - 1] == '0') --end;
      // No decimals are left, so the point goes too: "30.0000" becomes "30", while "2.2500" stops
      // at "2.25".
      if (end == point + 1) end = point;
      s.erase(end);
    }
    // The report's fixed form drops the zero before the point.
    if (s[0] == '.') s.insert(0, "0");
    if (s.compare(0, 2, "-.") == 0) s.insert(1, "0");
    return s;
  }
  s = exponent_text(value, false);
  // The report's field drops the E of an exponent of three digits
  // ("1.000000+100"); the legend always shows it.
  size_t e = s.find('E');
  size_t digits = e + 1;
  if (e == std::string::npos) {
    e = s.find_last_of("+-");
    // With no sign, or only a leading one, there is no exponent to split off, so the text is
    // returned as it is.
    if (e == std::string::npos || e == 0) return s;
    // The sign belongs to the exponent and is kept: "1.000000+100" becomes "1E+100".
    digits = e;
  }
  size_t end = e;
  while (end > 0 && s[end - 1] == '0') --end;
  if (end > 0 && s[end - 1] == '.') --end;
  return s.substr(0, end) + "E" + s.substr(digits);
}

namespace {

template <typename Real>
std::string shortest_general(Real value) {
  if (value == 0) return "0";  // and no "-0"
  char text[64];
  // to_chars writes no terminating null, so the string is built up to r.ptr. The shortest form of
  // a double takes at most 24 characters, well within the buffer.
  const std::to_chars_result r =
      std::to_chars(text, text + sizeof text, value, std::chars_format::general);
  return std::string(text, r.ptr);
}

}  // namespace

std::string plain_number(double value) { return shortest_general(value); }
std::string plain_number(float value) { return shortest_general(value); }

std::string with_unit(const std::string& text, const char* unit, int length) {
  const std::string u = trimmed(unit, length);
  return u.empty() ? text : text + " (" + u + ")";
}

std::string boundary_text(int32_t IBC) {
  if (const solutions::BoundaryType* type = solutions::find_boundary_type(IBC)) {
    return type->figure_text;
  }
  return "BOUNDARY CODE IBC = " + std::to_string(IBC) +
         " SELECTS NO SOLUTION: EVERY CONCENTRATION IS ZERO";
}

std::string plot_safe(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t k = 0; k < text.size(); ++k) {
    const char c = text[k];
    const unsigned char u = static_cast<unsigned char>(c);
    if (c == '#') {
      out += "##";
    } else if (text.compare(k, sizeof kPlusMinus - 1, kPlusMinus) == 0) {
      out += kPlusMinusEscape;
      // Steps over all but one byte of the sign; the loop's own increment takes the last.
      // Otherwise its second byte would add a stray '?'.
      k += sizeof kPlusMinus - 2;
    } else if (u < 0x20 || u > 0x7e) {
      out += '?';
    } else {
      out += c;
    }
  }
  return out;
}

// 450 '#' signs double to exactly 900 and pass; 451 do not.
bool drawable(const std::string& text) { return plot_safe(text).size() <= kMaxDrawnText; }

bool all_drawable(const std::vector<std::string>& texts, std::string& error) {
  for (const std::string& text : texts) {
    const std::size_t length = plot_safe(text).size();
    if (length <= kMaxDrawnText) continue;
    constexpr std::size_t kShown = 40;
    error = "a text of the figure is too long to draw (" + std::to_string(length) +
            " characters, at most " + std::to_string(kMaxDrawnText) + "): '" +
            plot_safe(text.substr(0, kShown)) + "...'";
    return false;
  }
  return true;
}

std::string library_text(const std::string& text) {
  std::string out = plot_safe(text);
  if (out.size() <= kMaxDrawnText) return out;
  // Cut before an escape that would be split: an odd run of '#' at the end
  // (a lone escape character), or an unfinished "#[...]".
  std::size_t end = kMaxDrawnText;
  const std::size_t open = out.rfind("#[", end);
  // A closing bracket at `end` or beyond would be lost, so the cut moves back to where the escape
  // opens.
  if (open != std::string::npos && out.find(']', open) >= end) end = open;
  std::size_t hashes = 0;
  while (hashes < end && out[end - 1 - hashes] == '#') ++hashes;
  // Doubled signs come in pairs, so an odd run means the cut fell inside one.
  if (hashes % 2 == 1) --end;
  out.erase(end);
  return out;
}

}  // namespace plot
