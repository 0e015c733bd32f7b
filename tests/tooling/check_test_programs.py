#!/usr/bin/env python3
"""Every program and Python module the tests call is installed by the test command.

`scripts/test` runs `scripts/install-deps` (without flags) before it builds, so a fresh machine has exactly what
that script's default list names. This check reads the tests the way a fresh machine would meet them: the C++ test
sources, the scripts they run, and the Python they embed; it finds the programs and Python modules those call, maps
each to the Debian package that gives it, and names every one whose package is missing from the default list (or
stands only under `--fixtures`, which is for the fixture makers that no test runs).

A program or module it cannot map is an error too: add it to the tables below with its package.

    check_test_programs.py [--root DIR]
"""

import argparse
import os
import re
import sys

# Programs the tests run and the packages that install them.
PROGRAM_PACKAGES = {
    "soffice": "libreoffice-calc-nogui",
    "ssconvert": "gnumeric",
    "msoffcrypto-tool": "python3-msoffcrypto-tool",
    "xmllint": "libxml2-utils",
    "qpdf": "qpdf",
    "mutool": "mupdf-tools",
    "xclip": "xclip",
    "xvfb-run": "xvfb",
    "Xvfb": "xvfb",
    "xauth": "xauth",
    "convert": "imagemagick",
    "identify": "imagemagick",
    "unzip": "unzip",
    "zip": "zip",
    "sqlite3": "sqlite3",
    "openssl": "openssl",
    "curl": "curl",
    "hunspell": "hunspell",
    "gnome-keyring-daemon": "gnome-keyring",
    "dbus-run-session": "dbus-daemon",
    "dbus-daemon": "dbus-daemon",
    "secret-tool": "libsecret-tools",
    "time": "time",
    "clang++": "clang",
    "mariadbd": "mariadb-server",
    "mariadb-install-db": "mariadb-server",
    "mariadb": "mariadb-client",
    "isql-fb": "firebird3.0-utils",
}
PROGRAM_PACKAGES.update({"pdf" + tool: "poppler-utils" for tool in (
    "totext", "fonts", "images", "info", "toppm", "tohtml", "tocairo", "separate", "unite", "attach", "detach")})
PROGRAM_PACKAGES.update({"mdb-" + tool: "mdbtools" for tool in ("tables", "export", "schema", "ver", "json")})

# Names whose bare word means other things in the tests (a zip file, "convert" a value): only a call shape counts.
AMBIGUOUS = {
    "convert": r"(?:/usr/bin/convert|[\"'(]\s*convert)\s",
    "identify": r"(?:/usr/bin/identify|[\"'(]\s*identify)\s",
    "unzip": r"(?:^|[\"'(\s])unzip\s+-",
    "zip": r"[\"'\[]\s*zip['\"]?\s*[,-]",
    "sqlite3": r"(?:^|[\"'\s])sqlite3\s+[^\s:]",
    "openssl": r"(?:^|[\"'\s\[])openssl['\"]?[\s,]+['\"]?(?:req|x509|genrsa|genpkey|enc|rand|s_client|s_server|dgst)\b",
    "curl": r"(?:^|[\"'\s])curl\s+-",
    "hunspell": r"\bhunspell\s+-",
    "time": r"/usr/bin/time\b",
}

# Program paths the tests hold as data (a link target the editor must refuse), never run.
NOT_RUN = {"xterm"}

# A LibreOffice call must give it a profile folder of its own (-env:UserInstallation, or the tests'
# OfficeHeadless), or parallel tests share one profile and fail at random.
PROFILE_RULE = "a private profile"

# Programs every Debian system has (essential packages) or that the toolchain brings.
BASE_PROGRAMS = {
    "bash", "sh", "env", "cat", "cd", "cp", "mv", "rm", "ls", "mkdir", "rmdir", "touch", "head", "tail", "wc", "sort",
    "uniq", "tr", "cut", "sed", "grep", "awk", "find", "xargs", "tar", "gzip", "gunzip", "xz", "sha256sum", "sha1sum",
    "md5sum", "base64", "iconv", "dd", "stat", "chmod", "ln", "readlink", "dirname", "basename", "printf", "echo",
    "true", "false", "test", "diff", "cmp", "od", "kill", "sleep", "timeout", "dpkg", "dpkg-query", "id", "mktemp",
    "tee", "python3", "truncate", "realpath", "nproc", "date", "perl",
}

# Python modules the tests import, and their packages; the standard library needs none.
MODULES = {
    "openpyxl": "python3-openpyxl",
    "xlrd": "python3-xlrd",
    "xlwt": "python3-xlwt",
    "olefile": "python3-olefile",
    "xlsxwriter": "python3-xlsxwriter",
    "PIL": "python3-pil",
    "aiosmtpd": "python3-aiosmtpd",
    "pyftpdlib": "python3-pyftpdlib",
    "OpenSSL": "python3-openssl",
    "cryptography": "python3-cryptography",
    "msoffcrypto": "python3-msoffcrypto-tool",
    "uno": "python3-uno",
    "mpmath": "python3-mpmath",
    "lxml": "python3-lxml",
    "numpy": "python3-numpy",
    "fontTools": "python3-fonttools",
    "secretstorage": "python3-secretstorage",
    "dbus": "python3-dbus",
    # LibreOffice's own API modules come with its Python bridge.
    "com": "python3-uno",
    "unohelper": "python3-uno",
}

# Python modules that belong to the tests themselves (scripts beside them), never packages.
LOCAL_MODULE_DIRS = ("tests",)

RUNNER_CALL = re.compile(r"""\b(?:RunCommand|Shell)\(\s*"([A-Za-z0-9_./+-]+)(?![=A-Za-z0-9_./+-])""")
SUBPROCESS_CALL = re.compile(r"""subprocess\.\w+\(\s*\[\s*['"]([A-Za-z0-9_./+-]+)['"]""")
USR_BIN = re.compile(r"/usr/bin/([A-Za-z0-9_.+-]+)")
IMPORT = re.compile(r"""(?:^|[\s;"'(]|\\n)import\s+([A-Za-z_][\w.]*(?:\s+as\s+\w+)?(?:\s*,\s*[A-Za-z_][\w.]*(?:\s+as\s+\w+)?)*)""")
FROM_IMPORT = re.compile(r"""(?:^|[\s;"'(]|\\n)from\s+([A-Za-z_][\w.]*)\s+import\b""")
SCRIPT_NAME = re.compile(r"""([A-Za-z0-9_-]+\.(?:py|sh))\b""")


def read_install_deps(path):
    """The default package list and the --fixtures additions of scripts/install-deps."""
    text = open(path, encoding="utf-8").read()
    default = set()
    block = re.search(r"^packages=\(\n(.*?)^\)", text, re.S | re.M)
    if block:
        for line in block.group(1).splitlines():
            default.update(line.split("#", 1)[0].split())
    fixtures = set()
    for extra in re.findall(r"^fixture_only=\(([^)]*)\)", text, re.M):
        fixtures.update(extra.split())
    return default, fixtures


def code_lines(path):
    """The numbered lines of a file with its comment lines blanked (C++ and CMake comments, Python and shell
    comments), so that a fixture maker named in a comment is not taken for a script the test runs."""
    cpp = path.endswith((".cpp", ".h"))
    for number, line in enumerate(open(path, encoding="utf-8", errors="replace"), 1):
        stripped = line.lstrip()
        if cpp and stripped.startswith(("//", "/*", "*")):
            line = ""
        elif not cpp and stripped.startswith("#") and not stripped.startswith("#!"):
            line = ""
        yield number, line


def test_files(root):
    """The files the tests run: C++ sources and CMake lists under tests/, and the scripts they name, followed
    through the scripts that name further scripts."""
    tests = os.path.join(root, "tests")
    scripts = {}
    sources = []
    for folder, _, files in os.walk(tests):
        for name in files:
            path = os.path.join(folder, name)
            if name.endswith((".py", ".sh")):
                scripts.setdefault(name, []).append(path)
            elif name.endswith((".cpp", ".h")) or name == "CMakeLists.txt":
                sources.append(path)
    chosen = list(sources)
    queue = list(sources)
    seen = set(sources)
    while queue:
        for _, line in code_lines(queue.pop()):
            for name in SCRIPT_NAME.findall(line):
                for path in scripts.get(name, []):
                    if path not in seen and os.path.basename(path) != os.path.basename(__file__):
                        seen.add(path)
                        chosen.append(path)
                        queue.append(path)
    return chosen


def imported_modules(line):
    """The top-level modules an import statement in the line names (also inside C++ strings of Python)."""
    modules = []
    for match in FROM_IMPORT.finditer(line):
        modules.append(match.group(1))
        line = line[:match.start()] + " " * (match.end() - match.start()) + line[match.end():]
    for group in IMPORT.findall(line):
        modules += [m.split()[0] for m in group.split(",")]
    return {m.split(".")[0] for m in modules if not m.startswith(".")}


def scan(root):
    """Yields (file, line number, what is called, package or None when it cannot be mapped)."""
    local_modules = set()
    for base in LOCAL_MODULE_DIRS:
        for folder, _, files in os.walk(os.path.join(root, base)):
            local_modules.update(os.path.splitext(n)[0] for n in files if n.endswith(".py"))
    stdlib = set(sys.stdlib_module_names)
    patterns = [(re.compile(AMBIGUOUS.get(name, r"(?<![\w.-])" + re.escape(name) + r"(?![\w-])")), name, pkg)
                for name, pkg in PROGRAM_PACKAGES.items()]
    for path in test_files(root):
        rel = os.path.relpath(path, root)
        text = open(path, encoding="utf-8", errors="replace").read()
        private_profile = "UserInstallation" in text or "OfficeHeadless(" in text
        for number, line in code_lines(path):
            for pattern, name, pkg in patterns:
                if pattern.search(line):
                    yield rel, number, name, pkg
                    if name == "soffice" and not private_profile:
                        yield rel, number, "soffice without a private profile", PROFILE_RULE
            called = set(USR_BIN.findall(line)) | set(SUBPROCESS_CALL.findall(line)) | set(RUNNER_CALL.findall(line))
            for name in {os.path.basename(n) for n in called}:
                if name in BASE_PROGRAMS or name in NOT_RUN:
                    continue
                yield rel, number, name, PROGRAM_PACKAGES.get(name)
            for module in imported_modules(line):
                if module in stdlib or module in local_modules or module == "__future__":
                    continue
                yield rel, number, "python module " + module, MODULES.get(module)


def check(root):
    """Prints what the tests below root call that install-deps does not install; returns the exit status."""
    default, fixtures = read_install_deps(os.path.join(root, "scripts", "install-deps"))
    if not default:
        print("scripts/install-deps: no default package list found")
        return 1
    problems = {}
    for rel, number, what, pkg in scan(root):
        if pkg is None:
            problems.setdefault((what, "?"), []).append(f"{rel}:{number}")
        elif pkg == PROFILE_RULE or pkg not in default:
            problems.setdefault((what, pkg), []).append(f"{rel}:{number}")
    for (what, pkg), places in sorted(problems.items()):
        where = ", ".join(places[:3]) + (f" and {len(places) - 3} more" if len(places) > 3 else "")
        if pkg == PROFILE_RULE:
            print(f"{what}: {where}; pass -env:UserInstallation=file://<temporary folder>/profile")
        elif pkg == "?":
            print(f"{what}: called by {where}, but no package is known for it; map it in {os.path.relpath(__file__, root)}")
        elif pkg in fixtures:
            print(f"{what}: called by {where}; its package {pkg} is installed only with install-deps --fixtures")
        else:
            print(f"{what}: called by {where}; its package {pkg} is not installed by scripts/install-deps")
    return 1 if problems else 0


SELF_TEST_CASES = [
    # (what a test source holds, a word the report must hold; None: the check passes)
    ('RunCommand("ssconvert --recalc a.xlsx a.csv", out);', "gnumeric"),
    ('Shell("/usr/bin/frobnicate --x");', "frobnicate"),
    ('Python("import numpy\\nprint(1)");', "python3-numpy"),
    ('RunCommand("soffice --headless --convert-to csv a.xlsx");', "private profile"),
    ('RunCommand("xmllint --noout a.xml");', None),
    ('// made by ssconvert once, never run here', None),
]


def self_test():
    """Runs the check over small made-up trees: each case must pass or name what is missing."""
    import contextlib
    import io
    import tempfile
    failures = 0
    for source, expected in SELF_TEST_CASES:
        with tempfile.TemporaryDirectory() as root:
            os.makedirs(os.path.join(root, "scripts"))
            os.makedirs(os.path.join(root, "tests", "x"))
            with open(os.path.join(root, "scripts", "install-deps"), "w") as f:
                f.write("packages=(\n  libxml2-utils libreoffice-calc-nogui\n)\nfixture_only=(gnumeric)\n")
            with open(os.path.join(root, "tests", "x", "CaseTest.cpp"), "w") as f:
                f.write("#include <gtest/gtest.h>\n" + source + "\n")
            report = io.StringIO()
            with contextlib.redirect_stdout(report):
                status = check(root)
            ok = status == 0 if expected is None else status == 1 and expected in report.getvalue()
            if not ok:
                failures += 1
                print(f"self-test: {source!r} gave status {status} and {report.getvalue()!r}")
    return 1 if failures else 0


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--root", default=os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."))
    parser.add_argument("--self-test", action="store_true", help="check the check on made-up trees")
    args = parser.parse_args()
    return self_test() if args.self_test else check(os.path.abspath(args.root))


if __name__ == "__main__":
    sys.exit(main())
