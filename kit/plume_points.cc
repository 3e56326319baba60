#include "kit/plume_points.h"

#include <cmath>
#include <vector>

#include "plume/domenico.h"
#include "plume/plume.h"

namespace kit {
namespace {

plume::Source room_source(PlumeSource s) {
  switch (s) {
    case PlumeSource::kPoint:
      return plume::Source::kPoint;
    case PlumeSource::kWell:
      return plume::Source::kWell;
    case PlumeSource::kLine:
      return plume::Source::kLine;
    case PlumeSource::kPatch:
      break;
  }
  return plume::Source::kPatch;
}

PlumePointStatus kit_status(plume::Status s) {
  switch (s) {
    case plume::Status::kOk:
      return PlumePointStatus::kOk;
    case plume::Status::kNotConverged:
      return PlumePointStatus::kNotConverged;
    case plume::Status::kInvalid:
      break;
  }
  return PlumePointStatus::kInvalid;
}

}  // namespace

struct PlumePoints::Room {
  plume::Aquifer aquifer;
  plume::SourceZone source;
  double tolerance = plume::kDefaultTolerance;
  plume::DomenicoModel domenico;
};

PlumePoints::PlumePoints(const PlumeModel& m) : room_(std::make_unique<Room>()) {
  plume::Aquifer& a = room_->aquifer;
  a.velocity = m.velocity;
  a.dx = m.dispersion_x;
  a.dy = m.dispersion_y;
  a.dz = m.dispersion_z;
  a.retardation = m.retardation;
  a.decay = m.decay;
  a.decay_phase = m.decay_phase == DecayPhase::kBoth ? plume::DecayPhase::kBoth
                                                     : plume::DecayPhase::kDissolved;
  // A 2-D source's z is unbounded (and ignored). With a thickness the
  // aquifer is finite, its top at z = 0; the water table alone bounds it
  // above.
  if (three_dimensional(m.source) && m.aquifer_thickness) {
    a.vertical = plume::Vertical::kFinite;
    a.thickness = *m.aquifer_thickness;
  } else if (three_dimensional(m.source) && m.water_table) {
    a.vertical = plume::Vertical::kWaterTable;
  }
  plume::SourceZone& s = room_->source;
  s.kind = room_source(m.source);
  s.width = m.width;
  s.thickness = m.thickness;
  // --water-table puts the source's top at it: a patch hangs from z = 0
  // (without it a patch is centred: on z = 0, or on H/2 in a finite
  // aquifer).
  s.at_water_table = m.water_table;
  // A unit strength: the values are C/C0, or C per unit mass rate.
  s.c0 = 1.0;
  s.mass_rate = 1.0;
  s.porosity = m.porosity;
  s.source_decay = m.source_decay;
  s.duration = m.pulse.value_or(0.0);
  room_->tolerance = m.tolerance;
  scale_ = mass_rate_source(m.source) ? m.mass_rate : m.c0;

  // The approximation's dispersivities are each axis's D / V: the given
  // dispersivities where D = A V, with the diffusion folded in otherwise.
  plume::DomenicoModel& d = room_->domenico;
  d.source = m.source == PlumeSource::kLine ? plume::DomenicoSource::kLine
                                            : plume::DomenicoSource::kPatch;
  d.vertical = m.water_table ? plume::DomenicoVertical::kWaterTable
                             : plume::DomenicoVertical::kCentred;
  d.velocity = m.velocity;
  d.retardation = m.retardation;
  d.dispersivity_x = m.dispersion_x / m.velocity;
  d.dispersivity_y = m.dispersion_y / m.velocity;
  d.dispersivity_z = m.dispersion_z / m.velocity;
  d.decay = m.decay_phase == DecayPhase::kBoth ? m.decay * m.retardation : m.decay;
  d.width = m.width;
  d.thickness = m.thickness;
}

PlumePoints::~PlumePoints() = default;

std::string PlumePoints::problem() const {
  return plume::validate(room_->aquifer, room_->source, room_->tolerance);
}

std::string PlumePoints::point_problem(double x, double y, double z, double t) const {
  return plume::validate_point(room_->aquifer, room_->source, x, y, z, t);
}

void PlumePoints::exact(const double* x, const double* y, const double* z, const double* t,
                        std::size_t n, double* c_rel, double* error,
                        PlumePointStatus* status) const {
  for (std::size_t k = 0; k < n; ++k) {
    const plume::Value v = plume::concentration(room_->aquifer, room_->source, x[k], y[k], z[k],
                                                t[k], room_->tolerance);
    c_rel[k] = v.c;
    error[k] = v.error;
    status[k] = kit_status(v.status);
  }
}

void PlumePoints::exact_on_threads(const double* x, const double* y, const double* z,
                                   const double* t, std::size_t n, double* c_rel,
                                   double* error, PlumePointStatus* status,
                                   unsigned threads) const {
  std::vector<plume::Value> values(n);
  plume::concentrations(room_->aquifer, room_->source, x, y, z, t, n, values.data(),
                        room_->tolerance, threads);
  for (std::size_t k = 0; k < n; ++k) {
    c_rel[k] = values[k].c;
    error[k] = values[k].error;
    status[k] = kit_status(values[k].status);
  }
}

void PlumePoints::approximate(const double* x, const double* y, const double* z,
                              const double* t, std::size_t n, double* c_rel) const {
  for (std::size_t k = 0; k < n; ++k) {
    double value = 0.0;
    // The case and its points are checked before: a refusal here is an
    // overflow, which only growth could make and the case has none.
    c_rel[k] = plume::domenico(room_->domenico, x[k], y[k], z[k], t[k], value) ==
                       plume::DomenicoStatus::kOk
                   ? value
                   : std::nan("");
  }
}

}  // namespace kit
