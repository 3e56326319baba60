"""The type stubs name every argument the module takes, with its default."""
import ast
import re

import soltran
from conftest import SOURCE


def stub_functions():
    tree = ast.parse((SOURCE / "python" / "soltran.pyi").read_text())
    functions = {}
    for node in tree.body:
        if isinstance(node, ast.FunctionDef):
            args = node.args
            positional = [a.arg for a in args.args]
            defaults = dict(zip([a.arg for a in args.args][::-1],
                                [ast.literal_eval(d) for d in args.defaults][::-1]))
            for a, d in zip(args.kwonlyargs, args.kw_defaults):
                if d is not None:
                    defaults[a.arg] = ast.literal_eval(d)
            functions[node.name] = (positional, [a.arg for a in args.kwonlyargs], defaults)
    return functions


def module_signature(function):
    # pybind11 writes the signature as the docstring's first line.
    first = function.__doc__.splitlines()[0]
    inside = first[first.index("(") + 1:first.rindex(")")]
    positional, keywords, defaults, target = [], [], {}, None
    target = positional
    for part in re.split(r", (?![^\[]*\])", inside):
        if part == "*":
            target = keywords
            continue
        name, _, rest = part.partition(":")
        target.append(name)
        if " = " in rest:
            defaults[name] = ast.literal_eval(rest.split(" = ", 1)[1])
    return positional, keywords, defaults


def test_the_stubs_match_the_module():
    stubs = stub_functions()
    public = sorted(n for n in dir(soltran) if not n.startswith("_"))
    assert sorted(stubs) == public
    for name, (positional, keywords, defaults) in stubs.items():
        got = module_signature(getattr(soltran, name))
        assert got == (positional, keywords, defaults), name
        assert getattr(soltran, name).__doc__.count("\n") > 3  # a docstring beyond the signature
