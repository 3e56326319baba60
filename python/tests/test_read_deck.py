"""soltran.read_deck: the calculator's reader, its decks as the kit reads them."""
import pathlib
import threading

import numpy as np
import pytest

import soltran
from conftest import SOURCE, kit_error, kit_table

EXAMPLES = SOURCE / "examples"
TESTDATA = SOURCE / "driver" / "testdata"


@pytest.mark.parametrize("deck", ["first_type.dat", "third_type.dat"])
def test_a_decks_case_gives_the_kits_table(deck):
    case, x, t = soltran.read_deck(EXAMPLES / deck)
    assert set(case) == {"boundary", "velocity", "dispersion", "decay", "c0"}
    kx, kt, c_rel, c = kit_table({}, None, None, deck=EXAMPLES / deck)
    assert x.dtype == t.dtype == np.float64
    np.testing.assert_array_equal(kx[:len(x)], x)
    np.testing.assert_array_equal(kt[::len(x)], t)
    got = soltran.concentration(x[None, :], t[:, None], **case)
    assert got.ravel().tobytes() == c.tobytes()


def test_the_example_decks_values():
    case, x, t = soltran.read_deck(str(EXAMPLES / "first_type.dat"))
    assert case == dict(boundary="first", velocity=0.5, dispersion=2.5, decay=0.0, c0=250.0)
    assert x.tolist() == [10.0 * k for k in range(50)]
    assert t.tolist() == [30.0, 60, 90, 180, 365, 540, 730, 1095, 1460, 1825, 2555, 3650]


@pytest.mark.parametrize("deck", ["bad_real.dat", "bad_integer_digit.dat",
                                  "eof_in_time_list.dat", "nx_over_capacity.dat"])
def test_a_deck_the_calculator_refuses(deck):
    status, message = kit_error("table", str(TESTDATA / deck), "--x=1", "--t=1")
    assert status == 2
    with pytest.raises(ValueError) as raised:
        soltran.read_deck(TESTDATA / deck)
    assert str(raised.value) == message
    assert message.startswith("the calculator cannot read deck ")


def test_a_file_that_cannot_be_read(tmp_path):
    for path in [tmp_path / "missing.dat", tmp_path]:
        status, message = kit_error("table", str(path))
        with pytest.raises(ValueError) as raised:
            soltran.read_deck(path)
        assert str(raised.value) == message


def test_a_deck_without_a_boundary_solution():
    deck = TESTDATA / "ibc2_plot.dat"
    with pytest.warns(UserWarning, match="IBC = 2, which selects no boundary solution"):
        case, x, t = soltran.read_deck(deck)
    assert case["boundary"] is None
    with pytest.raises(ValueError, match="^boundary is required"):
        soltran.concentration(x, t[0], **case)
    chosen = dict(case, boundary="third")
    kx, kt, c_rel, c = kit_table(dict(boundary="third"), None, None, deck=deck)
    got = soltran.concentration(x[None, :], t[:, None], **chosen)
    assert got.ravel().tobytes() == c.tobytes()


def test_reads_decks_while_other_threads_compute_and_allocate():
    # The reader runs in a child process; other threads may hold locks (the
    # allocator's, the interpreter's) when it starts.
    stop = threading.Event()
    x = np.linspace(0.0, 100.0, 20000)

    def busy():
        while not stop.is_set():
            soltran.concentration(x, 50.0, boundary="third", velocity=0.5, dispersion=1.25)
            [np.ones(1000).tolist() for _ in range(20)]

    workers = [threading.Thread(target=busy, daemon=True) for _ in range(4)]
    for w in workers:
        w.start()
    results = []

    def read():
        for _ in range(40):
            results.append(soltran.read_deck(pathlib.Path(EXAMPLES / "third_type.dat")))

    reader = threading.Thread(target=read, daemon=True)
    reader.start()
    reader.join(timeout=120)
    stop.set()
    for w in workers:
        w.join()
    assert not reader.is_alive(), "read_deck did not return"
    assert len(results) == 40
    first = results[0]
    for case, x_deck, t_deck in results:
        assert case == first[0]
        np.testing.assert_array_equal(x_deck, first[1])
        np.testing.assert_array_equal(t_deck, first[2])
