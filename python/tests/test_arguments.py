"""What every function of the module refuses to take as numbers: values numpy would cast
to float64 while losing what they mean (the imaginary part, the unit of a date or a
duration, the mask)."""
import numpy as np
import pytest

import soltran

CURVE = dict(boundary="third", velocity=0.5, dispersion=1.25, pulse=20.0)
ROWS = np.array([[25.0, 10.0 * k, v] for k, v in enumerate(
    [0.0, 0.0251, 0.1663, 0.3585, 0.4191, 0.3532, 0.2534, 0.1674], start=1)])
X, T, C = ROWS.T


def call(function, argument, value):
    """The function with good arguments, one of them replaced by value."""
    if function == "concentration":
        arguments = dict(x=X, t=T)
    elif function == "times":
        arguments = dict(x=X, levels=[0.5])
    elif function == "peak":
        arguments = dict(x=X)
    else:
        arguments = dict(x=X, t=T, c=C, fit=["velocity"], weights=np.ones(8))
    arguments[argument] = value
    return getattr(soltran, function)(**arguments, **CURVE)


ARGUMENTS = [("concentration", "x"), ("concentration", "t"), ("times", "x"),
             ("times", "levels"), ("peak", "x"), ("fit", "x"), ("fit", "t"), ("fit", "c"),
             ("fit", "weights")]

# (the value, the end of the message after "NAME must be a number or an array of numbers").
NOT_NUMBERS = {
    "a complex array": (np.full(8, 0.5 + 0j), ", not complex values (complex128)"),
    "a complex number": (0.5 + 0.5j, ", not complex values (complex128)"),
    "a list with a complex number": ([0.5] * 7 + [1j], ", not complex values (complex128)"),
    "dates": (np.arange(8).astype("datetime64[D]"),
              ", not datetime64 or timedelta64 values (datetime64[D])"),
    "a date": (np.datetime64("2020-01-01T12:00"),
               ", not datetime64 or timedelta64 values (datetime64[m])"),
    "durations": (np.arange(1, 9).astype("timedelta64[h]"),
                  ", not datetime64 or timedelta64 values (timedelta64[h])"),
    "a masked array": (np.ma.masked_array(np.full(8, 0.5), mask=[0] * 7 + [1]),
                       ", not a masked array: numpy would drop its mask (give NAME.filled(value) "
                       "or NAME.compressed())"),
    "a masked array without a masked value": (np.ma.masked_array(np.full(8, 0.5)),
                                              ", not a masked array: numpy would drop its mask "
                                              "(give NAME.filled(value) or NAME.compressed())"),
}


@pytest.mark.parametrize("kind", NOT_NUMBERS)
@pytest.mark.parametrize("function,argument", ARGUMENTS)
def test_values_that_are_no_real_numbers_are_type_errors(function, argument, kind):
    value, rest = NOT_NUMBERS[kind]
    with pytest.raises(TypeError) as raised:
        call(function, argument, value)
    message = argument + " must be a number or an array of numbers" + rest
    assert str(raised.value) == message.replace("NAME", argument)


def test_what_numpy_takes_as_real_numbers_still_counts():
    # Booleans, integers and numeric subclasses of ndarray are real numbers, and a masked
    # array filled in is an array.
    masked = np.ma.masked_array(X, mask=[0] * 7 + [1])
    np.testing.assert_array_equal(soltran.concentration(masked.filled(25.0), T, **CURVE),
                                  soltran.concentration(X, T, **CURVE))
    np.testing.assert_array_equal(soltran.concentration(np.ones(3, dtype=bool), 10.0, **CURVE),
                                  soltran.concentration(np.ones(3), 10.0, **CURVE))
    assert soltran.times(np.int64(25), np.float16(0.5), **CURVE)["x"].tolist() == [25.0]
    with pytest.raises(ValueError, match="^x must be a number or an array of numbers$"):
        soltran.concentration([[1.0], [2.0, 3.0]], 1.0, **CURVE)  # ragged
