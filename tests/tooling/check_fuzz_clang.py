#!/usr/bin/env python3
"""Sources compile with clang as the fuzz preset compiles them.

The fuzz preset (`cmake --preset fuzz`) builds everything with clang; the ordinary build uses GCC, which accepts
some code clang refuses (a const object of a class without a user-provided constructor left default-initialised,
the sized global operator delete, which clang 14 declares only with -fsized-deallocation). A whole clang build is
too heavy for every test run, so this compiles, syntax only and with the preset's options, one small fuzz target
with the engine's headers it pulls in, the driver of the fuzz programs, and the sources that once kept the preset
from building.

    check_fuzz_clang.py ROOT
"""

import subprocess
import sys

CLANG = "/usr/bin/clang++"
OPTIONS = ["-std=c++20", "-fsyntax-only", "-fsanitize=fuzzer-no-link,address,undefined"]
SOURCES = [
    "fuzz/fuzz_condfmt_records.cpp",
    "fuzz/EngineInit.cpp",
    "src/legacyxls/XlsBaseRecords.cpp",
    "src/engine/biff8/VirtualReader.cpp",
]


def main(root):
    failed = []
    for source in SOURCES:
        run = subprocess.run([CLANG] + OPTIONS + ["-I", root + "/src", "-I", root + "/fuzz", "-I", root + "/tests",
                                                  root + "/" + source],
                             stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
        if run.returncode != 0:
            failed.append(source)
            print(run.stdout)
    for source in failed:
        print("clang refuses " + source)
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1]))
