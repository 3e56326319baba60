"""One-dimensional solute transport: the closed forms of soltran-kit on numpy arrays."""

from os import PathLike
from typing import Literal, TypedDict, overload

import numpy as np
import numpy.typing as npt

__version__: str

Boundary = Literal["first", "third"]
DecayPhase = Literal["dissolved", "both"]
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

class Times(TypedDict):
    x: npt.NDArray[np.float64]
    level: npt.NDArray[np.float64]
    t_rise: npt.NDArray[np.float64]
    t_fall: npt.NDArray[np.float64]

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
) -> Peaks:
    """A pulse's peak time and C/C0 at each x."""

def read_deck(
    path: str | PathLike[str],
) -> tuple[Case, npt.NDArray[np.float64], npt.NDArray[np.float64]]:
    """A soltran input deck: its case as keyword arguments, its x and t."""
