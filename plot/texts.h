// The texts of the companion's outputs: numbers as the report shows them,
// unit labels, the title and caption lines, and the escaping the plotting
// library needs.
#ifndef PLOT_TEXTS_H_
#define PLOT_TEXTS_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace plot {

// A value in Fw.d exactly as the report prints it, without the blanks that
// pad the field (w asterisks when it does not fit, as in the report).
std::string fixed_text(double value, int w, int d);

// A value in 1P,E13.6, as the report's parameter echo prints it, unpadded.
std::string exponent_text(double value, bool single);

// A fixed-length text without its leading and trailing blanks.
std::string trimmed(const char* text, int length);

// A compact number for a legend: the report's F12.4 digits without trailing
// zeros ("30", "0.5", "-2.25"); a value that F12.4 shows as zero or cannot
// show at all is given as a shortened 1P,E13.6 ("1.5E-06").
std::string legend_number(double value);

// A value for a caption in plain numbers: the shortest digits that read
// back to the same value, in fixed notation unless the exponent is below -4
// or above 5 ("250", "0.0005", "100000", "2.5e+10"); a float by its own
// shortest digits (1.1f is "1.1", not its widened double's).
std::string plain_number(double value);
std::string plain_number(float value);

// "text (UNIT)", or just "text" when the unit label is blank.
std::string with_unit(const std::string& text, const char* unit, int length);

// The figure text of the boundary type IBC selects; for a code that selects
// none, a line saying so.
std::string boundary_text(int32_t IBC);

// The plus-minus sign of the captions, in UTF-8, and the library's escape
// for it (a deck's own bytes are never taken for UTF-8).
constexpr char kPlusMinus[] = "\u00B1";
constexpr char kPlusMinusEscape[] = "#[0x00b1]";

// Text safe for the plotting library: its escape character doubled, the
// plus-minus sign as the library's escape, and other bytes outside
// printable ASCII (the deck's text is not known to be UTF-8) shown as '?'.
std::string plot_safe(const std::string& text);

// The plotting library overruns its own buffers (and crashes) on a text of
// somewhat over 1024 bytes; every text handed to it is kept well below that.
constexpr std::size_t kMaxDrawnText = 900;
// The longest unit label or title line a figure accepts: any text composed
// of them (a unit of D is L^2/T, with '#' doubled) stays within
// kMaxDrawnText.
constexpr std::size_t kMaxLabelLength = 200;

// Whether `text`, made safe, is within kMaxDrawnText.
bool drawable(const std::string& text);

// Whether every text is drawable; if not, `error` says how long the first
// that is not is, and how it begins.
bool all_drawable(const std::vector<std::string>& texts, std::string& error);

// plot_safe(text), cut to kMaxDrawnText bytes without splitting an escape:
// the last guard before the library, for a text no check has refused.
std::string library_text(const std::string& text);

}  // namespace plot

#endif  // PLOT_TEXTS_H_
