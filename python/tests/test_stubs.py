"""The type stubs name every argument the module takes, with its default, and every
attribute of the classes it returns."""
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


def stub_classes():
    """The stub's classes the module defines (not its TypedDicts, which are plain dicts
    at run time): {name: [attribute or method...]}."""
    tree = ast.parse((SOURCE / "python" / "soltran.pyi").read_text())
    return {node.name: [a.target.id if isinstance(a, ast.AnnAssign) else a.name
                        for a in node.body if isinstance(a, (ast.AnnAssign, ast.FunctionDef))]
            for node in tree.body if isinstance(node, ast.ClassDef)
            and not any(getattr(b, "id", None) == "TypedDict" for b in node.bases)}


def stub_methods():
    """{(class, method): (positional after self, defaults)} of the stub's classes."""
    tree = ast.parse((SOURCE / "python" / "soltran.pyi").read_text())
    methods = {}
    for cls in tree.body:
        if not isinstance(cls, ast.ClassDef):
            continue
        for node in cls.body:
            if isinstance(node, ast.FunctionDef):
                names = [a.arg for a in node.args.args][1:]
                defaults = dict(zip(names[::-1],
                                    [ast.literal_eval(d) for d in node.args.defaults][::-1]))
                methods[cls.name, node.name] = (names, defaults)
    return methods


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
    stubs, classes = stub_functions(), stub_classes()
    public = sorted(n for n in dir(soltran) if not n.startswith("_"))
    assert sorted([*stubs, *classes]) == public
    for name, attributes in classes.items():
        cls = getattr(soltran, name)
        assert sorted(attributes) == sorted(n for n in dir(cls) if not n.startswith("_")), name
        assert cls.__doc__.count("\n") > 3
    for name, (positional, keywords, defaults) in stubs.items():
        got = module_signature(getattr(soltran, name))
        assert got == (positional, keywords, defaults), name
        assert getattr(soltran, name).__doc__.count("\n") > 3  # a docstring beyond the signature
    for (cls, name), (positional, defaults) in stub_methods().items():
        got_positional, _, got_defaults = module_signature(getattr(getattr(soltran, cls), name))
        assert (got_positional[1:], got_defaults) == (positional, defaults), (cls, name)
