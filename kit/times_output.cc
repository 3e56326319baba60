/*
 * Turns rows of times and peaks into three kinds of text: CSV, JSON and a table for a terminal.
 * Each writer walks its rows once and returns a new string, so nothing is kept between calls. A
 * missing time becomes an empty field in CSV, null in JSON and "-" in the table. The table writers
 * first collect all cells as text under a header row, since no column width is known until the
 * last row is in.
 */
#include "kit/times_output.h"

#include <algorithm>
#include <charconv>
#include <vector>

#include "kit/json_text.h"

namespace kit {
namespace {

std::string field(const std::optional<double>& v) { return v ? shortest(*v) : std::string(); }

Json json_time(const std::optional<double>& v) { return v ? Json(*v) : Json(nullptr); }

// Seven significant digits: enough to read a time off to a second in a
// year, short enough for a terminal.
std::string readable(double v) {
  char buffer[32];
  // The longest finite result, such as -1.234567e-308, has 14 characters, so the buffer suffices
  // and result.ec is not read. Trailing zeros are dropped: 70.4115009 gives 70.4115.
  const auto result =
      std::to_chars(buffer, buffer + sizeof buffer, v, std::chars_format::general, 7);
  return std::string(buffer, result.ptr);
}

// *v is a plain double and matches the overload above exactly, so this does not call itself.
std::string readable(const std::optional<double>& v) { return v ? readable(*v) : "-"; }

std::string labelled(const char* name, const std::string& unit) {
  return unit.empty() ? std::string(name) : std::string(name) + " (" + unit + ")";
}

// Columns right-aligned to their widest cell, two spaces apart.
std::string aligned(const std::vector<std::vector<std::string>>& table) {
  // Needs a first row, and no row with more cells than it has. The callers put the header there,
  // so this holds even when they are given no rows.
  std::vector<std::size_t> width(table.front().size(), 0);
  for (const auto& row : table) {
    for (std::size_t j = 0; j < row.size(); ++j) width[j] = std::max(width[j], row[j].size());
  }
  std::string out;
  for (const auto& row : table) {
    for (std::size_t j = 0; j < row.size(); ++j) {
      if (j > 0) out += "  ";
      // Cannot wrap below zero, since width[j] is the maximum over these same cells: "25" under "x
      // (m)" gets 5 - 2 = 3 spaces.
      out.append(width[j] - row[j].size(), ' ');
      out += row[j];
    }
    out += '\n';
  }
  return out;
}

}  // namespace

std::string times_csv(std::span<const TimesRow> rows) {
  std::string out = "x,level,t_rise,t_fall\n";
  for (const TimesRow& row : rows) {
    out += shortest(row.x) + ',' + shortest(row.level) + ',' + field(row.rise) + ',' +
           field(row.fall) + '\n';
  }
  return out;
}

std::string peaks_csv(std::span<const PeakRow> rows) {
  std::string out = "x,t_peak,c_rel_peak\n";
  for (const PeakRow& row : rows) {
    out += shortest(row.x) + ',' + field(row.t_peak) + ',' + shortest(row.c_rel_peak) + '\n';
  }
  return out;
}

std::string times_json(std::span<const TimesRow> rows) {
  // Made an array before the loop, so that an empty input prints as [].
  Json list = Json::array();
  for (const TimesRow& row : rows) {
    list.push_back(Json{{"x", row.x},
                        {"level", row.level},
                        {"t_rise", json_time(row.rise)},
                        {"t_fall", json_time(row.fall)}});
  }
  return json_text(Json{{"times", list}}) + '\n';
}

std::string peaks_json(std::span<const PeakRow> rows) {
  Json list = Json::array();
  for (const PeakRow& row : rows) {
    list.push_back(
        Json{{"x", row.x}, {"t_peak", json_time(row.t_peak)}, {"c_rel_peak", row.c_rel_peak}});
  }
  return json_text(Json{{"peaks", list}}) + '\n';
}

std::string times_text(std::span<const TimesRow> rows, const TextUnits& units) {
  std::vector<std::vector<std::string>> table{{labelled("x", units.length), "level",
                                               labelled("t_rise", units.time),
                                               labelled("t_fall", units.time)}};
  for (const TimesRow& row : rows) {
    table.push_back({readable(row.x), readable(row.level), readable(row.rise), readable(row.fall)});
  }
  return aligned(table);
}

std::string peaks_text(std::span<const PeakRow> rows, const TextUnits& units) {
  std::vector<std::vector<std::string>> table{
      {labelled("x", units.length), labelled("t_peak", units.time), "c_rel_peak"}};
  for (const PeakRow& row : rows) {
    table.push_back({readable(row.x), readable(row.t_peak), readable(row.c_rel_peak)});
  }
  return aligned(table);
}

}  // namespace kit
