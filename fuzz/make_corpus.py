#!/usr/bin/env python3
"""Writes the seed corpora of the fuzz targets into fuzz/corpus/<target>/.

    python3 fuzz/make_corpus.py

The whole-run seeds are decks of the examples and of the run fixtures; the
field-reading seeds are read programs over records in the deck's and
GLQ.PTS's forms; the rendering seeds are values from the field rules' own
examples and the edges of the double range; the kit's seeds are value lists,
observation files in the forms other tools write, TOML cases and decks,
each behind the byte that chooses its parser. Inputs the fuzzer finds worth
keeping may be added beside them (regressions are kept as regress-*).
"""
import os
import shutil
import struct

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)
CORPUS = os.path.join(HERE, "corpus")


def target_dir(name):
    path = os.path.join(CORPUS, name)
    os.makedirs(path, exist_ok=True)
    return path


def whole_run():
    out = target_dir("whole_run_fuzz")
    decks = [os.path.join(ROOT, "examples", f) for f in ("first_type.dat", "third_type.dat")]
    fixtures = ["deck_syntax", "title_60_lines", "title_edges", "nx0_plot", "nt0", "nt_minus8",
                "bad_integer_digit", "bad_real_two_points", "t0_x0_invalid", "u_radicand_negative",
                "eof_in_x_list", "nx_over_capacity", "third_tiny_decay", "high_peclet"]
    decks += [os.path.join(ROOT, "driver", "testdata", f + ".dat") for f in fixtures]
    for path in decks:
        name = os.path.basename(path)
        shutil.copyfile(path, os.path.join(out, name))


# Kinds of read, as numbered in field_read_fuzz.cc.
INTEGERS, LABELS, REALS, TITLE, NAME, ONE, GLQ_REALS, DECK, GLQ = range(9)
EOF_WANTED = 0x80


def reads(*ops):
    return bytes([len(ops)]) + b"".join(bytes([kind, count]) for kind, count in ops)


def field_read():
    out = target_dir("field_read_fuzz")
    deck = open(os.path.join(ROOT, "examples", "third_type.dat"), "rb").read()
    glq = open(os.path.join(ROOT, "quadrature", "GLQ.PTS"), "rb").read()
    seeds = {
        "deck_sequence": reads((DECK, 0)) + deck,
        "control_record": reads((INTEGERS, 4)) + b"   1  50  12   0\r\n",
        "control_commas": reads((INTEGERS, 4), (INTEGERS, 20)) + b"1,10,5,0\r\n8#17#1F -3 +12\r\n",
        "control_radix": reads((INTEGERS, 8)) + b"  #1F8#17 2#1036#Z-2147483648\n",
        "labels": reads((LABELS, 6)) + b"MG/L      M/DAY     M**2/DAY  1/DAY     M         DAYS\r\n",
        "parameters": reads((REALS, 5)) + b"     250.0       0.5   2.5E-01    1.5D+3     1.5+3\r\n",
        "real_list_nine": reads((REALS, 9), (REALS, 3)) +
        b"  -0.5    5         1.0E-3    2.5-1     1.5,2.5,.5 1e308 \t1 2\r\n7\r\n1.2.3\r\n",
        "real_edges": reads((REALS, 8)) + b"1E-330    4.9E-324  1.8E308   3.4E38    -0        .\r\n",
        "titles_then_eof": reads((TITLE, 1 | EOF_WANTED), (TITLE, 1 | EOF_WANTED),
                                 (TITLE, 1 | EOF_WANTED), (TITLE, 1 | EOF_WANTED)) +
        b"A TITLE LINE THAT IS LONGER THAN SIXTY COLUMNS, SO ITS END IS CUT OFF\r\n=\r\n",
        "name_reply": reads((NAME, 1), (NAME, 1)) + b"   deck.dat   \r\n" + b"x" * 70 + b"\n",
        "glq_heading": reads((ONE, 3), (GLQ_REALS, 4), (GLQ_REALS, 8)) + glq[:2000],
        "glq_load": reads((GLQ, 0), (GLQ, 1), (GLQ, 4)) + glq,
        "no_line_feed": reads((REALS, 2), (INTEGERS, 1)) + b"1.0       2.0",
        "empty_file": reads((INTEGERS, 1)),
    }
    for name, data in seeds.items():
        with open(os.path.join(out, name), "wb") as f:
            f.write(data)


def value(v, w, d, single=False, integer=0):
    bits = struct.pack("<f", v) + b"\0" * 4 if single else struct.pack("<d", v)
    return bits + bytes([w - 1, d, 1 if single else 0]) + struct.pack("<i", integer)


def render_diff():
    out = target_dir("render_diff_fuzz")
    seeds = {
        "f12_4_half": value(0.00145, 12, 4),
        "f12_4_carry": value(9.99996, 12, 4, integer=12345),
        "f12_4_small": value(0.05, 12, 4, integer=-3),
        "f12_4_neg_zero": value(-0.00004, 12, 4),
        "f12_4_wide": value(999999.99995, 12, 4, integer=-2147483648),
        "f12_5_neg": value(-0.25, 12, 5),
        "e13_6_carry": value(9.9999996, 13, 6),
        "e13_6_big": value(1.0e100, 13, 6, integer=2147483647),
        "e13_6_neg": value(-0.001, 13, 6),
        "e13_6_single": value(0.1, 13, 6, single=True),
        "e13_6_max": value(1.7976931348623157e308, 13, 6),
        "e13_6_tiny": value(5e-324, 13, 6),
        "f40_20_third": value(1.0 / 3.0, 40, 20),
        "f64_0_big": value(2.0 ** 60, 64, 0),
    }
    for name, data in seeds.items():
        with open(os.path.join(out, name), "wb") as f:
            f.write(data)


# Parsers, as numbered in kit_parsers_fuzz.cc.
VALUE_LIST, OBSERVATIONS, TOML, DECK_CHECK = range(4)


def kit_parsers():
    out = target_dir("kit_parsers_fuzz")
    seeds = {
        "list_plain": (VALUE_LIST, b"0,2.5,+1e3,-7"),
        "list_range": (VALUE_LIST, b"0:100:11"),
        "list_log": (VALUE_LIST, b"1e-3:1e3:7log"),
        "obs_plain": (OBSERVATIONS, b"x,t,c\n25,10,0.5\n25,20,0.75\n"),
        "obs_weight": (OBSERVATIONS, b" C ,well,T,x,weight\r\n0.5,MW1,10,25,2\r\n\r\n"),
        "obs_spreadsheet": (OBSERVATIONS,
                            b"\xef\xbb\xbfx;t;c\r\n0,5;10;1,25E-03\r\n;;\r\n2;3;4\r\n"),
        "obs_r": (OBSERVATIONS, b'"","x","t","c","well"\n"1",1,2,3,"MW ""a"", east"\n'
                                b'"2",4,5,6,"two\nlines"\n'),
        "obs_tabs": (OBSERVATIONS, b"x\tt\tc\n1\t2\t3\n"),
        "toml_tracer": (TOML, open(os.path.join(ROOT, "examples", "tracer.toml"), "rb").read()),
        "toml_keys": (TOML, b'boundary = "third"\nvelocity = 0.5\ndispersivity = 2.5\n'
                            b'diffusion = 1e-3\nretardation = 2\ndecay = 0.01\n'
                            b'decay-phase = "both"\npulse = 10\nx = [0, 25.5]\n'
                            b't = "1:100:5log"\n'),
    }
    decks = [os.path.join(ROOT, "examples", f)
             for f in ("first_type.dat", "third_type.dat", "full_capacity.dat")]
    decks += [os.path.join(ROOT, "driver", "testdata", f + ".dat")
              for f in ("deck_syntax", "title_60_lines", "nt_minus8", "bad_integer_digit",
                        "bad_real_two_points", "eof_in_x_list", "nx_over_capacity",
                        "u_radicand_negative")]
    for path in decks:
        seeds["deck_" + os.path.basename(path)[:-4]] = (DECK_CHECK, open(path, "rb").read())
    for name, (mode, data) in seeds.items():
        with open(os.path.join(out, name), "wb") as f:
            f.write(bytes([mode]) + data)


if __name__ == "__main__":
    whole_run()
    field_read()
    render_diff()
    kit_parsers()
