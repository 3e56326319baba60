#!/usr/bin/env python3
"""Checks that the README and the guide say what the programs do.

  check_docs.py blocks  BUILD_DIR [FILE.md ...]  run every ```sh and ```python block
  check_docs.py links   [FILE.md ...]            every relative link resolves (files, #anchors)
  check_docs.py options BUILD_DIR                every option of `soltran-kit SUB --help` is in
                                                 the man page and the guide

Without files, README.md, docs/*.md and docs/guide/*.md are checked. Shell blocks run with bash
(-e, pipefail) from the repository root, with every `build/` path pointed at BUILD_DIR, so the
same text is checked in any build tree; Python blocks run with PYTHONPATH=BUILD_DIR/python. A
block whose program the build lacks (no soltran-kit, no plot subcommand, no Python module) is
skipped and named. Exit status 0 when everything passes, 1 otherwise.
"""

import os
import re
import subprocess
import sys
from pathlib import Path

ROOT = Path(__file__).resolve().parent.parent
FENCE = re.compile(r"^```(\S*)\s*$")
LANGUAGES = {"sh", "python", "text", "cmake", "toml"}
# A `build/` that starts a path, not one inside another (examples/build/, ../build/); after a
# printf's \n too, where a file name answers the calculator's question.
BUILD_PATH = re.compile(r"(?:(?<=\\n)|(?<![\w./-]))build/")
BLOCK_SECONDS = 120  # a block that hangs must not hang the suite
# The interpreter the module was built for (CMake passes it); Debian's by default.
PYTHON = os.environ.get("SOLTRAN_DOCS_PYTHON") or (
    "/usr/bin/python3" if Path("/usr/bin/python3").exists() else sys.executable)


def default_files():
    return ([ROOT / "README.md"] + sorted((ROOT / "docs").glob("*.md"))
            + sorted((ROOT / "docs" / "guide").glob("*.md")))


def shown(path):
    return path.relative_to(ROOT) if path.is_relative_to(ROOT) else path


def fenced_blocks(path):
    """(language, first line number, text, shown) of every fenced block, shown the output block
    that follows a command block with nothing but blank lines between (else None); unclosed
    fences and fences without a known language are errors."""
    blocks, errors = [], []
    lines = path.read_text(encoding="utf-8").split("\n")
    i = 0
    while i < len(lines):
        m = FENCE.match(lines[i])
        if not m:
            i += 1
            continue
        language, start = m.group(1), i + 1
        j = i + 1
        while j < len(lines) and not lines[j].startswith("```"):
            j += 1
        if j == len(lines):
            errors.append(f"{shown(path)}:{start}: a fenced block is never closed")
            break
        if language not in LANGUAGES:
            errors.append(f"{shown(path)}:{start}: a fence without a known language "
                          f"({language or 'none'}; use sh, python or text)")
        blocks.append([language, start, "\n".join(lines[i + 1:j]) + "\n", None, j])
        i = j + 1
    for block, after in zip(blocks, blocks[1:]):
        gap = lines[block[4] + 1:after[1] - 1]
        if block[0] in ("sh", "python") and after[0] == "text" and not any(g.strip() for g in gap):
            block[3] = after[2]
    return [tuple(b[:4]) for b in blocks], errors


def build_features(build):
    kit = build / "soltran-kit"
    features = {"soltran": (build / "soltran").exists(), "kit": kit.exists(), "plot": False,
                "python": any((build / "python").glob("soltran*.so"))}
    if features["kit"]:
        out = subprocess.run([str(kit), "--help"], capture_output=True, text=True).stdout
        features["plot"] = re.search(r"^\s+plot\s", out, re.M) is not None
    return features


def missing_feature(language, text, features):
    """The part of the build a block needs and this build lacks, or None."""
    if language == "python" or "PYTHONPATH=build/python" in text:
        if not features["python"]:
            return "Python module"
    if re.search(r"build/soltran-kit\b", text):
        if not features["kit"]:
            return "soltran-kit"
        if re.search(r"soltran-kit\s+plot\b|--plot\b|--figure\b", text) and not features["plot"]:
            return "plot subcommand"
    if re.search(r"build/soltran\b(?!-)", text) and not features["soltran"]:
        return "soltran"
    if language == "python" and re.search(r"^\s*import matplotlib|^\s*from matplotlib", text, re.M):
        if subprocess.run([PYTHON, "-c", "import matplotlib"],
                          capture_output=True).returncode:
            return "matplotlib"
    return None


def lines_match(want, got):
    """Whether got is want with each "..." line standing for any run of lines."""
    if not want:
        return not got
    if want[0] == "...":
        return any(lines_match(want[1:], got[k:]) for k in range(len(got) + 1))
    return bool(got) and want[0] == got[0] and lines_match(want[1:], got[1:])


def output_differs(shown, printed):
    """Why a block's standard output is not the output shown after it, or None. A line "..."
    in the shown output stands for any number of lines; trailing blanks do not count."""
    want = [line.rstrip() for line in shown.rstrip("\n").split("\n")]
    got = [line.rstrip() for line in printed.rstrip("\n").split("\n")]
    if lines_match(want, got):
        return None
    return "its output is not the one shown after it; it printed:\n" + "\n".join(got[:40])


def run_block(language, text, build, shown=None):
    env = dict(os.environ)
    env["PYTHONPATH"] = str(build / "python")
    env.pop("PYTHONSTARTUP", None)
    # Relative to the root, where the blocks run: the calculator reads only the first 50
    # characters of a file name, which an absolute path to the tree may pass.
    tree = os.path.relpath(build, ROOT)
    text = BUILD_PATH.sub(lambda _: tree + "/", text)
    if language == "sh":
        args = ["bash", "-e", "-o", "pipefail", "-c", text]
    else:
        args = [PYTHON, "-c", text]
    try:
        done = subprocess.run(args, cwd=ROOT, env=env, capture_output=True, text=True,
                              stdin=subprocess.DEVNULL, timeout=BLOCK_SECONDS)
    except subprocess.TimeoutExpired:
        return False, f"did not finish in {BLOCK_SECONDS} s"
    if done.returncode != 0:
        return False, f"exit status {done.returncode}\n{done.stdout[-1500:]}{done.stderr[-1500:]}"
    if shown is not None:
        why = output_differs(shown, done.stdout)
        if why:
            return False, why
    return True, ""


def check_blocks(build, files):
    features = build_features(build)
    failures, ran, skipped = [], 0, []
    for path in files:
        blocks, errors = fenced_blocks(path)
        failures += errors
        for language, line, text, shown_output in blocks:
            if language not in ("sh", "python"):
                continue
            where = f"{shown(path)}:{line}"
            lacking = missing_feature(language, text, features)
            if lacking:
                skipped.append(f"{where}: skipped, the build has no {lacking}")
                continue
            ok, why = run_block(language, text, build, shown_output)
            ran += 1
            if not ok:
                failures.append(f"{where}: the {language} block fails: {why}")
    for s in skipped:
        print(s)
    print(f"{ran} blocks run, {len(skipped)} skipped, {len(failures)} failing")
    return failures


def anchor_of(heading):
    """The anchor a heading gets on the usual Markdown hosts."""
    text = re.sub(r"[`*_]|\[([^\]]*)\]\([^)]*\)", r"\1", heading.strip()).lower()
    text = re.sub(r"[^\w\- ]", "", text)
    return text.replace(" ", "-")


def anchors(path):
    found, in_fence = set(), False
    for line in path.read_text(encoding="utf-8").split("\n"):
        if line.startswith("```"):
            in_fence = not in_fence
        elif not in_fence and re.match(r"#{1,6} ", line):
            base = anchor_of(line.lstrip("#"))
            name, n = base, 1
            while name in found:
                name, n = f"{base}-{n}", n + 1
            found.add(name)
    return found


LINK = re.compile(r"!?\[[^\]]*\]\(([^)\s]+)(?:\s+\"[^\"]*\")?\)|<(?:img|a)\s[^>]*?(?:src|href)=\"([^\"]+)\"")


def check_links(files):
    failures = []
    for path in files:
        in_fence = False
        for number, line in enumerate(path.read_text(encoding="utf-8").split("\n"), 1):
            if line.startswith("```"):
                in_fence = not in_fence
                continue
            if in_fence:
                continue
            for target in (a or b for a, b in LINK.findall(re.sub(r"`[^`]*`", "", line))):
                if re.match(r"[a-z][a-z0-9+.-]*:", target):
                    continue  # http:, https:, mailto: are not checked here
                file_part, _, anchor = target.partition("#")
                dest = (path.parent / file_part).resolve() if file_part else path
                where = f"{shown(path)}:{number}"
                if not dest.exists():
                    failures.append(f"{where}: the link {target} leads to no file")
                elif anchor and dest.suffix == ".md" and anchor not in anchors(dest):
                    failures.append(f"{where}: the link {target} names no heading of {shown(dest)}")
    index = ROOT / "docs" / "guide" / "index.md"
    if index in files:
        listed = {(index.parent / (a or b).partition("#")[0]).resolve()
                  for a, b in LINK.findall(index.read_text(encoding="utf-8"))}
        for page in sorted(index.parent.glob("*.md")):
            if page != index and page.resolve() not in listed:
                failures.append(f"{shown(index)}: the page {page.name} is not in the contents")
    print(f"{len(files)} files' links checked, {len(failures)} broken")
    return failures


def help_options(text):
    """The long options a --help text lists, and -o where it is one."""
    options = set(re.findall(r"(?<![\w-])(--[a-z][a-z0-9-]*)", text))
    options.discard("--help")
    if re.search(r"(?m)^\s+-o\b|,-o\b|\s-o,", text):
        options.add("-o")
    return options


# Beside its own page, a subcommand's options may be the case's (case.md, kit.md) or a
# plume's (plume.md) and the column models' (column.md), which several subcommands share.
SHARED_PAGES = ("case.md", "kit.md", "plume.md", "column.md")


def check_options(build):
    kit = build / "soltran-kit"
    if not kit.exists():
        print("skipped: this build has no soltran-kit")
        return []
    man = (ROOT / "docs" / "man" / "soltran-kit.1.in").read_text(encoding="utf-8")
    man = man.replace("\\-", "-").replace("\\f[BIR]", "")
    man = re.sub(r"\\f[BIRP]", "", man)
    guide = ROOT / "docs" / "guide"
    shared = "".join((guide / p).read_text(encoding="utf-8") for p in SHARED_PAGES
                     if (guide / p).exists())
    top = subprocess.run([str(kit), "--help"], capture_output=True, text=True).stdout
    subcommands = re.findall(r"^  ([a-z]+)\s{2,}", top.split("Subcommands:")[-1], re.M)
    failures = []
    for sub in subcommands:
        text = subprocess.run([str(kit), sub, "--help"], capture_output=True, text=True).stdout
        page = guide / f"{sub}.md"
        own = page.read_text(encoding="utf-8") if page.exists() else ""
        if not own:
            failures.append(f"docs/guide/{sub}.md: no guide page for the subcommand {sub}")
        for option in sorted(help_options(text)):
            pattern = re.compile(re.escape(option) + r"(?![\w-])")
            if not pattern.search(man):
                failures.append(f"soltran-kit.1: {sub}'s option {option} is not in the man page")
            if not pattern.search(own) and not pattern.search(shared):
                failures.append(f"docs/guide/{sub}.md: {sub}'s option {option} is not in its "
                                f"guide page (nor in {', '.join(SHARED_PAGES)})")
    print(f"{len(subcommands)} subcommands' options checked, {len(failures)} missing")
    return failures


def main(argv):
    if len(argv) < 2 or argv[1] not in ("blocks", "links", "options"):
        print(__doc__, file=sys.stderr)
        return 2
    mode, rest = argv[1], argv[2:]
    if mode in ("blocks", "options"):
        if not rest:
            print(__doc__, file=sys.stderr)
            return 2
        build, rest = Path(rest[0]).resolve(), rest[1:]
    files = [Path(f).resolve() for f in rest] or default_files()
    if mode == "blocks":
        failures = check_blocks(build, files)
    elif mode == "links":
        failures = check_links(files)
    else:
        failures = check_options(build)
    for f in failures:
        print(f, file=sys.stderr)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
