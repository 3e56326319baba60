#include "kit/table.h"

#include <CLI/CLI.hpp>
#include <algorithm>
#include <memory>

#include "kit/cli.h"
#include "kit/commands.h"
#include "kit/error.h"
#include "kit/json_text.h"
#include "kit/number_text.h"
#include "kit/output.h"

namespace kit {
namespace {

Json optional_number(const std::optional<double>& value) {
  return value ? Json(*value) : Json(nullptr);
}

Json rows_of(const std::vector<double>& values, const Grid& grid) {
  Json rows = Json::array();
  for (std::size_t i = 0; i < grid.nt; ++i) {
    Json row = Json::array();
    for (std::size_t j = 0; j < grid.nx; ++j) row.push_back(values[i * grid.nx + j]);
    rows.push_back(std::move(row));
  }
  return rows;
}

std::string with_unit(const char* name, const std::string& unit) {
  return unit.empty() ? name : std::string(name) + " [" + unit + "]";
}

struct TableSettings {
  explicit TableSettings(CLI::App& command) : case_options(command) {}
  CaseOptions case_options;
  std::string format = "csv";
  bool wide = false;
};

void run_table(const TableSettings& settings) {
  if (settings.wide && settings.format != "csv") {
    usage_error("--wide is a CSV layout; it does not go with --format " + settings.format);
  }
  refuse_input_as_output(settings.case_options.output(),
                         {{"case file", settings.case_options.case_file()}});
  const CheckedCase checked = settings.case_options.checked();
  Grid grid;
  std::string error;
  if (!evaluate_case(checked.c, checked.derived, grid, error)) throw Error(kValueStatus, error);
  std::string text;
  if (settings.format == "json") {
    text = json_table(checked.c, checked.derived, grid);
  } else if (settings.format == "text") {
    text = text_table(checked.c, grid);
  } else if (settings.wide) {
    text = wide_csv_table(checked.c, grid);
  } else {
    text = csv_table(checked.c, grid);
  }
  emit(settings.case_options.output(), text);
}

}  // namespace

std::string csv_table(const Case& c, const Grid& grid) {
  std::string out = "x,t,c_rel,c\n";
  out.reserve(out.size() + grid.c.size() * 48);
  for (std::size_t i = 0; i < grid.nt; ++i) {
    std::string time;
    append_shortest(time, c.t[i]);
    for (std::size_t j = 0; j < grid.nx; ++j) {
      append_shortest(out, c.x[j]);
      out += ',';
      out += time;
      out += ',';
      append_shortest(out, grid.c_rel[i * grid.nx + j]);
      out += ',';
      append_shortest(out, grid.c[i * grid.nx + j]);
      out += '\n';
    }
  }
  return out;
}

std::string wide_csv_table(const Case& c, const Grid& grid) {
  std::string out = "x";
  for (double t : c.t) {
    out += ",t=";
    append_shortest(out, t);
  }
  out += '\n';
  out.reserve(out.size() + grid.c.size() * 24);
  for (std::size_t j = 0; j < grid.nx; ++j) {
    append_shortest(out, c.x[j]);
    for (std::size_t i = 0; i < grid.nt; ++i) {
      out += ',';
      append_shortest(out, grid.c[i * grid.nx + j]);
    }
    out += '\n';
  }
  return out;
}

std::string json_table(const Case& c, const Derived& derived, const Grid& grid) {
  Json parameters = Json::object();
  parameters["boundary"] = boundary_name(derived.boundary);
  parameters["c0"] = c.c0;
  parameters["velocity"] = *c.velocity;
  parameters["dispersion"] = derived.D;
  parameters["dispersivity"] = optional_number(c.dispersivity);
  parameters["diffusion"] = optional_number(c.diffusion);
  parameters["retardation"] = c.retardation;
  parameters["decay"] = c.decay;
  parameters["decay-phase"] = decay_phase_name(c.decay_phase);
  parameters["pulse"] = optional_number(c.pulse);
  parameters["length-unit"] = c.length_unit;
  parameters["time-unit"] = c.time_unit;
  parameters["conc-unit"] = c.conc_unit;
  parameters["title"] = c.title;
  parameters["derived"] = Json{{"VX", derived.parameters.VX},
                               {"DX", derived.parameters.DX},
                               {"DK", derived.parameters.DK}};
  Json document = Json::object();
  document["case"] = std::move(parameters);
  document["x"] = c.x;
  document["t"] = c.t;
  document["c_rel"] = rows_of(grid.c_rel, grid);
  document["c"] = rows_of(grid.c, grid);
  std::string out;
  out += json_text(document);
  out += '\n';
  return out;
}

std::string text_table(const Case& c, const Grid& grid) {
  constexpr int kDigits = 6;
  const std::string headers[4] = {with_unit("x", c.length_unit), with_unit("t", c.time_unit),
                                  "C/C0", with_unit("C", c.conc_unit)};
  std::vector<std::string> cells;
  cells.reserve(grid.c.size() * 4);
  std::size_t width[4];
  for (int k = 0; k < 4; ++k) width[k] = headers[k].size();
  for (std::size_t i = 0; i < grid.nt; ++i) {
    for (std::size_t j = 0; j < grid.nx; ++j) {
      const double row[4] = {c.x[j], c.t[i], grid.c_rel[i * grid.nx + j],
                             grid.c[i * grid.nx + j]};
      for (int k = 0; k < 4; ++k) {
        cells.push_back(rounded(row[k], kDigits));
        width[k] = std::max(width[k], cells.back().size());
      }
    }
  }
  std::string out;
  const auto put = [&](const std::string* row) {
    for (int k = 0; k < 4; ++k) {
      if (k > 0) out += "  ";
      out.append(width[k] - row[k].size(), ' ');
      out += row[k];
    }
    out += '\n';
  };
  for (const std::string& line : c.title) out += line + "\n";
  if (!c.title.empty()) out += '\n';
  put(headers);
  for (std::size_t i = 0; i < grid.nt; ++i) {
    if (i > 0 && grid.nx > 1) out += '\n';
    for (std::size_t j = 0; j < grid.nx; ++j) put(&cells[(i * grid.nx + j) * 4]);
  }
  return out;
}

void add_table_command(CLI::App& app) {
  CLI::App* command = app.add_subcommand(
      "table", "C/C0 and C at every (x, t): CSV (default), wide CSV, JSON or text");
  auto settings = std::make_shared<TableSettings>(*command);
  command->add_option("--format", settings->format, "csv (default), json or text")
      ->check(CLI::IsMember({"csv", "json", "text"}))
      ->type_name("csv|json|text");
  command->add_flag("--wide", settings->wide,
                    "CSV with one row per x and one column of C per time (t=<time>)");
  command->callback([settings] { run_table(*settings); });
}

}  // namespace kit
