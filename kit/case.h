// The case every subcommand works on: the boundary, the physical parameters
// as a hydrogeologist states them (velocity, dispersion or dispersivity,
// retardation, decay and the phase it acts in, a pulse), the x and t lists
// and the unit labels. Decks, TOML files and options all fill this one
// struct; `derive` is the one place that turns it into what the solution
// routines take.
#ifndef KIT_CASE_H_
#define KIT_CASE_H_

#include <optional>
#include <string>
#include <vector>

#include "column/nonequilibrium.h"
#include "engine/concentration.h"
#include "engine/flux.h"
#include "kit/column_case.h"
#include "kit/plume_case.h"
#include "solutions/evaluate.h"

namespace kit {

// How C/C0 is computed: the portable double-precision engine, or the
// calculator's own routines (extended precision, x86-64 only) for its bits.
enum class Arithmetic { kEngine, kCalculator };

// What a case takes unless told otherwise: the engine, the same bits on
// every platform.
constexpr Arithmetic kDefaultArithmetic = Arithmetic::kEngine;

// True where the calculator's routines have their arithmetic: long double
// is the x87 80-bit format.
bool calculator_arithmetic_available();

enum class DecayPhase {
  kDissolved,  // mu = L
  kBoth,       // mu = L * R: the sorbed phase decays as well
  // The nonequilibrium models' (and an equilibrium column's) others:
  kSorbed,       // the sorbed phase alone decays, at L
  kIndependent,  // the liquid at L, the sorbed phase at its own rate
};

struct Case {
  std::optional<solutions::Boundary> boundary;
  // Why there is no boundary when a source had one the kit cannot take (a
  // deck's IBC other than 1 or 3); empty otherwise.
  std::string boundary_problem;
  double c0 = 1.0;
  std::optional<double> velocity;      // V, pore-water velocity
  std::optional<double> dispersion;    // D
  std::optional<double> dispersivity;  // A: D = A |V| + DM
  std::optional<double> diffusion;     // DM
  double retardation = 1.0;            // R
  double decay = 0.0;                  // L
  DecayPhase decay_phase = DecayPhase::kDissolved;
  std::optional<double> pulse;         // T0: injection from t = 0 to T0
  std::vector<double> x;
  std::vector<double> t;
  std::string length_unit;
  std::string time_unit;
  std::string conc_unit;
  // A deck's own labels of V, D and L (VUNIT, DUNIT, KUNIT), for figures;
  // a given length or time unit sets them aside.
  std::string velocity_unit, dispersion_unit, decay_unit;
  std::vector<std::string> title;  // a deck's title lines, trailing blanks removed
  Arithmetic arithmetic = kDefaultArithmetic;
  // Which concentration the values are: resident (a probe), flux-averaged
  // (an effluent record) or the resident total R C (dissolved plus sorbed,
  // per volume of pore water).
  engine::Mode concentration = engine::Mode::kResident;
  // A source here makes the case a plume's (kit/plume_model.h); without
  // one, none of its options may be given.
  PlumeCase plume;
  // The column experiment's model, inlet history, initial state and
  // production (kit/column_case.h); empty for today's equilibrium model.
  ColumnCase column;
};

// What the solution routines get, and the quantities it came from.
struct Derived {
  solutions::Boundary boundary;
  double D;   // dispersion
  double mu;  // decay rate of the equation: L, or L R
  solutions::Parameters parameters;  // VX = V/R, DX = D/R, DK = mu/R
  Arithmetic arithmetic = kDefaultArithmetic;
  engine::Model model;  // the same case as the engine takes it
  engine::Mode mode = engine::Mode::kResident;  // the case's concentration
  // The column solution in place of the closed forms (uses_column_solution):
  // its dimensionless model, inlet in T, and the scales Z = x / L,
  // T = V t / L.
  bool column = false;
  column::Model column_model;
  column::Inlet column_inlet;
  double column_length = 1.0;
  double column_velocity = 1.0;
};

// Checks the case of the 1-D model and derives its parameters; false with
// `error` naming the option at fault (a plume's options among them).
bool derive(const Case& c, Derived& derived, std::string& error);

// The first column option given (or a decay phase only a column takes),
// or "" when none is.
std::string first_column_option(const Case& c);

const char* boundary_name(solutions::Boundary boundary);  // "first" or "third"
// "dissolved", "both", "sorbed" or "independent"
const char* decay_phase_name(DecayPhase phase);
const char* arithmetic_name(Arithmetic arithmetic);       // "engine" or "calculator"
const char* concentration_name(engine::Mode mode);        // "resident", "flux" or "total"

}  // namespace kit

#endif  // KIT_CASE_H_
