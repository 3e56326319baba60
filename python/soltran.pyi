"""One-dimensional solute transport: the closed forms of soltran-kit on numpy arrays."""

from collections.abc import Mapping, Sequence
from os import PathLike
from typing import Any, Literal, TypedDict, overload

import numpy as np
import numpy.typing as npt

__version__: str

Boundary = Literal["first", "third"]
DecayPhase = Literal["dissolved", "both", "sorbed", "independent"]
ColumnModel = Literal["equilibrium", "two-site", "two-region"]
Arithmetic = Literal["engine", "calculator"]
Concentration = Literal["resident", "flux", "total"]
PlumeSource = Literal["point", "well", "line", "patch"]
FitName = Literal["velocity", "dispersion", "dispersivity", "retardation", "decay", "c0", "pulse",
                  "beta", "omega", "alpha", "mobile_fraction", "decay_sorbed", "initial",
                  "production", "production_second"]
_Scalar = float | int | np.floating | np.integer
_Values = npt.ArrayLike

class Case(TypedDict, total=False):
    """The keyword arguments of a case, as read_deck returns them."""

    boundary: Boundary | None
    velocity: float
    dispersion: float | None
    dispersivity: float | None
    diffusion: float
    retardation: float
    decay: float
    decay_phase: DecayPhase
    pulse: float | None
    c0: float
    arithmetic: Arithmetic
    concentration: Concentration
    model: ColumnModel
    beta: float
    omega: float
    column_length: float
    alpha: float
    mobile_fraction: float
    decay_sorbed: float
    inlet: list[tuple[float, float]]
    initial: float | list[tuple[float, float]]
    production: float
    production_second: float
    inlet_exponential: tuple[float, float]

class Times(TypedDict):
    x: npt.NDArray[np.float64]
    level: npt.NDArray[np.float64]
    t_rise: npt.NDArray[np.float64]
    t_fall: npt.NDArray[np.float64]

class PlumeTimes(TypedDict, total=False):
    x: npt.NDArray[np.float64]
    y: npt.NDArray[np.float64]
    z: npt.NDArray[np.float64]  # 3-D sources only
    level: npt.NDArray[np.float64]
    t_rise: npt.NDArray[np.float64]
    t_fall: npt.NDArray[np.float64]

class PlumePeaks(TypedDict, total=False):
    x: npt.NDArray[np.float64]
    y: npt.NDArray[np.float64]
    z: npt.NDArray[np.float64]  # 3-D sources only
    t_peak: npt.NDArray[np.float64]
    c_rel_peak: npt.NDArray[np.float64]

class Peaks(TypedDict):
    x: npt.NDArray[np.float64]
    t_peak: npt.NDArray[np.float64]
    c_rel_peak: npt.NDArray[np.float64]

@overload
def concentration(
    x: _Scalar,
    t: _Scalar,
    *,
    boundary: Boundary | None,
    velocity: float | None,
    dispersion: float | None = None,
    dispersivity: float | None = None,
    diffusion: float = 0.0,
    retardation: float = 1.0,
    decay: float = 0.0,
    decay_phase: DecayPhase = "dissolved",
    pulse: float | None = None,
    c0: float = 1.0,
    arithmetic: Arithmetic = "engine",
    concentration: Concentration = "resident",
    model: ColumnModel = "equilibrium",
    beta: float | None = None,
    omega: float | None = None,
    column_length: float | None = None,
    alpha: float | None = None,
    mobile_fraction: float | None = None,
    decay_sorbed: float | None = None,
    inlet: str | Sequence[tuple[float, float]] | None = None,
    initial: float | str | Sequence[tuple[float, float]] | None = None,
    production: float | None = None,
    production_second: float | None = None,
    inlet_exponential: str | tuple[float, float] | None = None,
) -> np.float64: ...
@overload
def concentration(
    x: _Values,
    t: _Values,
    *,
    boundary: Boundary | None,
    velocity: float | None,
    dispersion: float | None = None,
    dispersivity: float | None = None,
    diffusion: float = 0.0,
    retardation: float = 1.0,
    decay: float = 0.0,
    decay_phase: DecayPhase = "dissolved",
    pulse: float | None = None,
    c0: float = 1.0,
    arithmetic: Arithmetic = "engine",
    concentration: Concentration = "resident",
    model: ColumnModel = "equilibrium",
    beta: float | None = None,
    omega: float | None = None,
    column_length: float | None = None,
    alpha: float | None = None,
    mobile_fraction: float | None = None,
    decay_sorbed: float | None = None,
    inlet: str | Sequence[tuple[float, float]] | None = None,
    initial: float | str | Sequence[tuple[float, float]] | None = None,
    production: float | None = None,
    production_second: float | None = None,
    inlet_exponential: str | tuple[float, float] | None = None,
) -> npt.NDArray[np.float64] | np.float64: ...

def times(
    x: _Values,
    levels: _Values,
    *,
    boundary: Boundary | None,
    velocity: float | None,
    dispersion: float | None = None,
    dispersivity: float | None = None,
    diffusion: float = 0.0,
    retardation: float = 1.0,
    decay: float = 0.0,
    decay_phase: DecayPhase = "dissolved",
    pulse: float | None = None,
    c0: float = 1.0,
    arithmetic: Arithmetic = "engine",
    concentration: Concentration = "resident",
    model: ColumnModel = "equilibrium",
    beta: float | None = None,
    omega: float | None = None,
    column_length: float | None = None,
    alpha: float | None = None,
    mobile_fraction: float | None = None,
    decay_sorbed: float | None = None,
    inlet: str | Sequence[tuple[float, float]] | None = None,
    initial: float | str | Sequence[tuple[float, float]] | None = None,
    production: float | None = None,
    production_second: float | None = None,
    inlet_exponential: str | tuple[float, float] | None = None,
) -> Times:
    """Rise (and for a pulse fall) times of each level at each x; NaN where there is none."""

def peak(
    x: _Values,
    *,
    boundary: Boundary | None,
    velocity: float | None,
    dispersion: float | None = None,
    dispersivity: float | None = None,
    diffusion: float = 0.0,
    retardation: float = 1.0,
    decay: float = 0.0,
    decay_phase: DecayPhase = "dissolved",
    pulse: float | None = None,
    c0: float = 1.0,
    arithmetic: Arithmetic = "engine",
    concentration: Concentration = "resident",
    model: ColumnModel = "equilibrium",
    beta: float | None = None,
    omega: float | None = None,
    column_length: float | None = None,
    alpha: float | None = None,
    mobile_fraction: float | None = None,
    decay_sorbed: float | None = None,
    inlet: str | Sequence[tuple[float, float]] | None = None,
    initial: float | str | Sequence[tuple[float, float]] | None = None,
    production: float | None = None,
    production_second: float | None = None,
    inlet_exponential: str | tuple[float, float] | None = None,
) -> Peaks:
    """A pulse's peak time and C/C0 at each x."""

def read_deck(
    path: str | PathLike[str],
) -> tuple[Case, npt.NDArray[np.float64], npt.NDArray[np.float64]]:
    """A soltran input deck: its case as keyword arguments, its x and t."""

class FitResult:
    """soltran.fit's result: the content of soltran-kit fit's report."""

    parameters: list[str]
    estimates: dict[str, float]
    stderr: dict[str, float | None]
    t_values: dict[str, float | None]
    ci95: dict[str, tuple[float, float] | None]
    correlation: dict[str, dict[str, float | None]]
    r2: float
    r2_correlation: float
    rss: float
    rmse: float
    rmse_dof: float
    n: int
    p: int
    iterations: int
    converged: bool
    reason: str
    stop: str
    warnings: list[str]
    fitted: npt.NDArray[np.float64]
    residuals: npt.NDArray[np.float64]
    case: Case
    groups: list[str]
    group_cases: dict[str, Case]
    group_estimates: dict[str, dict[str, float]]
    covariance: npt.NDArray[np.float64] | None
    def band(
        self,
        x: _Values,
        t: _Values,
        level: float = 0.95,
        kind: Literal["confidence", "prediction"] = "confidence",
        weight: float = 1.0,
        group: object | None = None,
        y: _Values | None = None,
        z: _Values | None = None,
    ) -> tuple[npt.NDArray[np.float64], npt.NDArray[np.float64]]:
        """The delta-method band (low, high) of the fitted C at (x, t) broadcast together."""
    def arrival_band(
        self, x: float, c: float, level: float = 0.95
    ) -> tuple[float, float, float]:
        """(time, low, high): when C first reaches c at x, with its confidence band."""
    def peak_band(
        self, x: float, level: float = 0.95
    ) -> tuple[tuple[float, float, float], tuple[float, float, float]]:
        """((time, low, high), (value, low, high)): a pulse's peak at x with its bands."""

def fit(
    x: _Values,
    t: _Values,
    c: _Values,
    fit: FitName | str | Sequence[FitName | str],
    weights: Literal["1/c"] | _Values | None = None,
    bounds: Mapping[str, tuple[float, float]] | None = None,
    group: _Values | Sequence[object] | None = None,
    per_group: FitName | str | Sequence[FitName | str] | None = None,
    where: Mapping[str, float | str] | None = None,
    *,
    boundary: Boundary | None,
    velocity: float | None,
    dispersion: float | None = None,
    dispersivity: float | None = None,
    diffusion: float = 0.0,
    retardation: float = 1.0,
    decay: float = 0.0,
    decay_phase: DecayPhase = "dissolved",
    pulse: float | None = None,
    c0: float = 1.0,
    arithmetic: Arithmetic = "engine",
    concentration: Concentration = "resident",
    model: ColumnModel = "equilibrium",
    beta: float | None = None,
    omega: float | None = None,
    column_length: float | None = None,
    alpha: float | None = None,
    mobile_fraction: float | None = None,
    decay_sorbed: float | None = None,
    inlet: str | Sequence[tuple[float, float]] | None = None,
    initial: float | str | Sequence[tuple[float, float]] | None = None,
    production: float | None = None,
    production_second: float | None = None,
    inlet_exponential: str | tuple[float, float] | None = None,
) -> FitResult:
    """Transport parameters fitted to observed concentrations, as soltran-kit fit."""

def plume(
    x: _Values,
    y: _Values,
    z: _Values | None,
    t: _Values,
    *,
    source: PlumeSource,
    velocity: float,
    dispersion: float | None = None,
    dispersivity: float | None = None,
    diffusion: float = 0.0,
    dispersivity_transverse: float,
    dispersivity_vertical: float | None = None,
    retardation: float = 1.0,
    decay: float = 0.0,
    decay_phase: DecayPhase = "dissolved",
    pulse: float | None = None,
    source_decay: float = 0.0,
    c0: float = 1.0,
    mass_rate: float | None = None,
    porosity: float | None = None,
    source_width: float | None = None,
    source_thickness: float | None = None,
    aquifer_thickness: float | None = None,
    water_table: bool = False,
    tolerance: float = 1e-10,
    approximation: Literal["domenico"] | None = None,
) -> tuple[npt.NDArray[np.float64], npt.NDArray[np.float64]] | tuple[np.float64, np.float64]:
    """A plume's concentration C at (x, y, z, t) broadcast together, and the estimate of
    its absolute error: (values, errors), numpy float64 scalars when every argument is a
    scalar. z is None for a 2-D source (well, line); for point and patch None is z = 0;
    t = inf is the steady state.
    A line or patch source is held at c0; a point or well source releases mass_rate,
    turned into pore-water concentration by porosity. approximation="domenico" gives the
    Domenico approximation, whose errors are NaN."""

def plume_times(
    x: _Values,
    y: _Values,
    z: _Values | None,
    levels: _Values,
    *,
    source: PlumeSource,
    velocity: float,
    dispersion: float | None = None,
    dispersivity: float | None = None,
    diffusion: float = 0.0,
    dispersivity_transverse: float,
    dispersivity_vertical: float | None = None,
    retardation: float = 1.0,
    decay: float = 0.0,
    decay_phase: DecayPhase = "dissolved",
    pulse: float | None = None,
    source_decay: float = 0.0,
    c0: float = 1.0,
    mass_rate: float | None = None,
    porosity: float | None = None,
    source_width: float | None = None,
    source_thickness: float | None = None,
    aquifer_thickness: float | None = None,
    water_table: bool = False,
    tolerance: float = 1e-10,
    approximation: Literal["domenico"] | None = None,
) -> PlumeTimes:
    """At each receptor (x, y, z broadcast together), when C/C0 first reaches each level
    and a pulse last stands above it; NaN where there is none. Line and patch sources."""

def plume_peak(
    x: _Values,
    y: _Values,
    z: _Values | None,
    *,
    source: PlumeSource,
    velocity: float,
    dispersion: float | None = None,
    dispersivity: float | None = None,
    diffusion: float = 0.0,
    dispersivity_transverse: float,
    dispersivity_vertical: float | None = None,
    retardation: float = 1.0,
    decay: float = 0.0,
    decay_phase: DecayPhase = "dissolved",
    pulse: float | None = None,
    source_decay: float = 0.0,
    c0: float = 1.0,
    mass_rate: float | None = None,
    porosity: float | None = None,
    source_width: float | None = None,
    source_thickness: float | None = None,
    aquifer_thickness: float | None = None,
    water_table: bool = False,
    tolerance: float = 1e-10,
    approximation: Literal["domenico"] | None = None,
) -> PlumePeaks:
    """The time and C/C0 of a plume pulse's peak at each receptor."""

PlumeFitName = Literal[
    "velocity", "dispersion", "dispersivity", "dispersivity_transverse",
    "dispersivity_vertical", "retardation", "decay", "source_decay", "pulse", "c0",
]

def plume_fit(
    x: _Values,
    y: _Values,
    z: _Values | None,
    t: _Values,
    c: _Values,
    fit: PlumeFitName | str | Sequence[PlumeFitName | str],
    weights: Literal["1/c"] | _Values | None = None,
    bounds: Mapping[str, tuple[float, float]] | None = None,
    *,
    source: PlumeSource,
    velocity: float,
    dispersion: float | None = None,
    dispersivity: float | None = None,
    diffusion: float = 0.0,
    dispersivity_transverse: float,
    dispersivity_vertical: float | None = None,
    retardation: float = 1.0,
    decay: float = 0.0,
    decay_phase: DecayPhase = "dissolved",
    pulse: float | None = None,
    source_decay: float = 0.0,
    c0: float = 1.0,
    mass_rate: float | None = None,
    porosity: float | None = None,
    source_width: float | None = None,
    source_thickness: float | None = None,
    aquifer_thickness: float | None = None,
    water_table: bool = False,
    tolerance: float = 1e-10,
    approximation: Literal["domenico"] | None = None,
) -> FitResult:
    """A plume's parameters fitted to monitoring-well records at (x, y, z, t), as
    soltran-kit fit; z is None for a 2-D source. The result's names and case use
    underscores (dispersivity_transverse); its bands raise ValueError."""

class MonteCarloResult:
    """soltran.monte_carlo's result: the summary of C at every (x[i], t[j])."""

    x: npt.NDArray[np.float64]
    t: npt.NDArray[np.float64]
    parameters: list[str]
    samples: int
    seed: int
    mean: npt.NDArray[np.float64]
    sd: npt.NDArray[np.float64]
    levels: npt.NDArray[np.float64]
    percentiles: npt.NDArray[np.float64]
    thresholds: npt.NDArray[np.float64]
    exceedance: npt.NDArray[np.float64]
    arrival: float | None
    arrival_mean: npt.NDArray[np.float64] | None
    arrival_sd: npt.NDArray[np.float64] | None
    arrival_percentiles: npt.NDArray[np.float64] | None
    arrival_thresholds: npt.NDArray[np.float64] | None
    arrival_exceedance: npt.NDArray[np.float64] | None

class Correlation(TypedDict):
    """monte_carlo's correlation= as a mapping: the names and their matrix."""

    parameters: Sequence[str]
    matrix: Sequence[Sequence[float]]

def monte_carlo(
    x: _Values,
    t: _Values,
    uncertain: Mapping[str, Mapping[str, str | float]],
    samples: int = 1000,
    seed: int = 1,
    lhs: bool = False,
    percentiles: _Values = [5.0, 50.0, 95.0],
    threshold: _Values | None = None,
    client: Any = None,
    correlation: Correlation | tuple[Sequence[str], Sequence[Sequence[float]]] | None = None,
    arrival: float | None = None,
    arrival_threshold: _Values | None = None,
    *,
    boundary: Boundary | None,
    velocity: float | None,
    dispersion: float | None = None,
    dispersivity: float | None = None,
    diffusion: float = 0.0,
    retardation: float = 1.0,
    decay: float = 0.0,
    decay_phase: DecayPhase = "dissolved",
    pulse: float | None = None,
    c0: float = 1.0,
    arithmetic: Arithmetic = "engine",
    concentration: Concentration = "resident",
    model: ColumnModel = "equilibrium",
    beta: float | None = None,
    omega: float | None = None,
    column_length: float | None = None,
    alpha: float | None = None,
    mobile_fraction: float | None = None,
    decay_sorbed: float | None = None,
    inlet: str | Sequence[tuple[float, float]] | None = None,
    initial: float | str | Sequence[tuple[float, float]] | None = None,
    production: float | None = None,
    production_second: float | None = None,
    inlet_exponential: str | tuple[float, float] | None = None,
) -> MonteCarloResult:
    """Monte Carlo of C over the uncertain parameters, locally or on a Dask client."""

class SobolResult:
    """soltran.sobol's result: first-order and total indices with intervals."""

    parameters: list[str]
    samples: int
    variance: float
    first: npt.NDArray[np.float64]
    first_low: npt.NDArray[np.float64]
    first_high: npt.NDArray[np.float64]
    total: npt.NDArray[np.float64]
    total_low: npt.NDArray[np.float64]
    total_high: npt.NDArray[np.float64]

def sobol(
    x: float,
    t: float,
    uncertain: Mapping[str, Mapping[str, str | float]],
    samples: int = 1024,
    seed: int = 1,
    lhs: bool = False,
    bootstrap: int = 200,
    level: float = 0.95,
    *,
    boundary: Boundary | None,
    velocity: float | None,
    dispersion: float | None = None,
    dispersivity: float | None = None,
    diffusion: float = 0.0,
    retardation: float = 1.0,
    decay: float = 0.0,
    decay_phase: DecayPhase = "dissolved",
    pulse: float | None = None,
    c0: float = 1.0,
    arithmetic: Arithmetic = "engine",
    concentration: Concentration = "resident",
    model: ColumnModel = "equilibrium",
    beta: float | None = None,
    omega: float | None = None,
    column_length: float | None = None,
    alpha: float | None = None,
    mobile_fraction: float | None = None,
    decay_sorbed: float | None = None,
    inlet: str | Sequence[tuple[float, float]] | None = None,
    initial: float | str | Sequence[tuple[float, float]] | None = None,
    production: float | None = None,
    production_second: float | None = None,
    inlet_exponential: str | tuple[float, float] | None = None,
) -> SobolResult:
    """Sobol indices of C at one point, by Saltelli's scheme and Jansen's estimators."""

class MorrisResult:
    """soltran.morris's result: the elementary effects' statistics per parameter."""

    parameters: list[str]
    trajectories: int
    seed: int
    mu: npt.NDArray[np.float64]
    mu_star: npt.NDArray[np.float64]
    sigma: npt.NDArray[np.float64]

def morris(
    x: float,
    t: float | None,
    uncertain: Mapping[str, Mapping[str, str | float]],
    trajectories: int = 1000,
    seed: int = 1,
    arrival: float | None = None,
    *,
    boundary: Boundary | None,
    velocity: float | None,
    dispersion: float | None = None,
    dispersivity: float | None = None,
    diffusion: float = 0.0,
    retardation: float = 1.0,
    decay: float = 0.0,
    decay_phase: DecayPhase = "dissolved",
    pulse: float | None = None,
    c0: float = 1.0,
    arithmetic: Arithmetic = "engine",
    concentration: Concentration = "resident",
    model: ColumnModel = "equilibrium",
    beta: float | None = None,
    omega: float | None = None,
    column_length: float | None = None,
    alpha: float | None = None,
    mobile_fraction: float | None = None,
    decay_sorbed: float | None = None,
    inlet: str | Sequence[tuple[float, float]] | None = None,
    initial: float | str | Sequence[tuple[float, float]] | None = None,
    production: float | None = None,
    production_second: float | None = None,
    inlet_exponential: str | tuple[float, float] | None = None,
) -> MorrisResult:
    """Morris elementary effects of C at one point, or of an arrival time at x."""

class PlumeMonteCarloResult:
    """soltran.plume_monte_carlo's result: the summary of C at every receptor, in the
    broadcast shape S of x, y, z and t."""

    x: npt.NDArray[np.float64]
    y: npt.NDArray[np.float64]
    z: npt.NDArray[np.float64] | None
    t: npt.NDArray[np.float64]
    parameters: list[str]
    samples: int
    seed: int
    mean: npt.NDArray[np.float64]
    sd: npt.NDArray[np.float64]
    levels: npt.NDArray[np.float64]
    percentiles: npt.NDArray[np.float64]
    thresholds: npt.NDArray[np.float64]
    exceedance: npt.NDArray[np.float64]

def plume_monte_carlo(
    x: _Values,
    y: _Values,
    z: _Values | None,
    t: _Values,
    uncertain: Mapping[str, Mapping[str, str | float]],
    samples: int = 1000,
    seed: int = 1,
    lhs: bool = False,
    percentiles: _Values = [5.0, 50.0, 95.0],
    threshold: _Values | None = None,
    client: Any = None,
    correlation: Correlation | tuple[Sequence[str], Sequence[Sequence[float]]] | None = None,
    *,
    source: PlumeSource,
    velocity: float,
    dispersion: float | None = None,
    dispersivity: float | None = None,
    diffusion: float = 0.0,
    dispersivity_transverse: float,
    dispersivity_vertical: float | None = None,
    retardation: float = 1.0,
    decay: float = 0.0,
    decay_phase: DecayPhase = "dissolved",
    pulse: float | None = None,
    source_decay: float = 0.0,
    c0: float = 1.0,
    mass_rate: float | None = None,
    porosity: float | None = None,
    source_width: float | None = None,
    source_thickness: float | None = None,
    aquifer_thickness: float | None = None,
    water_table: bool = False,
    tolerance: float = 1e-10,
    approximation: Literal["domenico"] | None = None,
) -> PlumeMonteCarloResult:
    """Monte Carlo of a plume's C at receptors (x, y, z, t) broadcast together, locally or
    on a Dask client: the bits of soltran-kit uncertainty on the same case and seed."""

def plume_sobol(
    x: float,
    y: float,
    z: float | None,
    t: float,
    uncertain: Mapping[str, Mapping[str, str | float]],
    samples: int = 1024,
    seed: int = 1,
    lhs: bool = False,
    bootstrap: int = 200,
    level: float = 0.95,
    *,
    source: PlumeSource,
    velocity: float,
    dispersion: float | None = None,
    dispersivity: float | None = None,
    diffusion: float = 0.0,
    dispersivity_transverse: float,
    dispersivity_vertical: float | None = None,
    retardation: float = 1.0,
    decay: float = 0.0,
    decay_phase: DecayPhase = "dissolved",
    pulse: float | None = None,
    source_decay: float = 0.0,
    c0: float = 1.0,
    mass_rate: float | None = None,
    porosity: float | None = None,
    source_width: float | None = None,
    source_thickness: float | None = None,
    aquifer_thickness: float | None = None,
    water_table: bool = False,
    tolerance: float = 1e-10,
    approximation: Literal["domenico"] | None = None,
) -> SobolResult:
    """Sobol indices of a plume's C at one receptor."""

def plume_morris(
    x: float,
    y: float,
    z: float | None,
    t: float,
    uncertain: Mapping[str, Mapping[str, str | float]],
    trajectories: int = 1000,
    seed: int = 1,
    *,
    source: PlumeSource,
    velocity: float,
    dispersion: float | None = None,
    dispersivity: float | None = None,
    diffusion: float = 0.0,
    dispersivity_transverse: float,
    dispersivity_vertical: float | None = None,
    retardation: float = 1.0,
    decay: float = 0.0,
    decay_phase: DecayPhase = "dissolved",
    pulse: float | None = None,
    source_decay: float = 0.0,
    c0: float = 1.0,
    mass_rate: float | None = None,
    porosity: float | None = None,
    source_width: float | None = None,
    source_thickness: float | None = None,
    aquifer_thickness: float | None = None,
    water_table: bool = False,
    tolerance: float = 1e-10,
    approximation: Literal["domenico"] | None = None,
) -> MorrisResult:
    """Morris elementary effects of a plume's C at one receptor."""
