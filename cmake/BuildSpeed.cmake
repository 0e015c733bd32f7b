# Build speed: a fast linker when one is installed, and precompiled headers for
# the test programs and the larger libraries.

# The test, fuzz and bench programs link large static archives; mold (or lld)
# links them several times faster than the default ld.bfd.
option(DVX_FAST_LINKER "Link with mold or lld when installed" ON)
if(DVX_FAST_LINKER AND NOT DEFINED CACHE{DVX_LINKER_FLAG})
  set(flag "")
  find_program(DVX_MOLD mold)
  find_program(DVX_LLD ld.lld)
  if(DVX_MOLD)
    set(flag "-fuse-ld=mold")
  elseif(DVX_LLD)
    set(flag "-fuse-ld=lld")
  endif()
  if(flag)
    include(CheckCXXSourceCompiles)
    set(CMAKE_REQUIRED_LINK_OPTIONS "${flag}")
    check_cxx_source_compiles("int main() { return 0; }" DVX_LINKER_WORKS)
    unset(CMAKE_REQUIRED_LINK_OPTIONS)
    if(NOT DVX_LINKER_WORKS)
      set(flag "")
    endif()
  endif()
  set(DVX_LINKER_FLAG "${flag}" CACHE INTERNAL "The -fuse-ld option of every link")
endif()
if(DVX_FAST_LINKER AND DVX_LINKER_FLAG)
  add_link_options("${DVX_LINKER_FLAG}")
endif()

# Precompiled headers: what nearly every source of a target includes, compiled
# once per target. ccache caches the sources that use them (scripts/test sets
# the sloppiness that allows it). Off by default: measured side by side with
# GCC 12 at -O2, the engine folders' precompiled headers (80-280 MB) made their
# sources slower to compile (a biff8 source 2x, the libraries 1.35x in all),
# not faster; only the engine core's small set gained.
option(DVX_PCH "Precompile the headers most sources include" OFF)
function(dvx_precompile target)
  if(DVX_PCH)
    target_precompile_headers(${target} PRIVATE ${ARGN})
  endif()
endfunction()

# The standard headers nearly every source includes, directly or through ours.
set(DVX_PCH_STD
  <algorithm> <cmath> <cstdint> <cstring> <filesystem> <functional> <map> <memory> <optional> <set> <span>
  <sstream> <string> <string_view> <unordered_map> <utility> <variant> <vector>)
# What every engine source stands on.
set(DVX_PCH_ENGINE ${DVX_PCH_STD}
  "${PROJECT_SOURCE_DIR}/src/platform/rtl/Exception.h" "${PROJECT_SOURCE_DIR}/src/platform/rtl/Stream.h"
  "${PROJECT_SOURCE_DIR}/src/engine/core/DzvMessages.h" "${PROJECT_SOURCE_DIR}/src/engine/core/XlsMessages.h")
# The workbook model, which most sources above the engine's record folder include.
set(DVX_PCH_WORKBOOK ${DVX_PCH_ENGINE}
  "${PROJECT_SOURCE_DIR}/src/engine/biff8/Sheet.h" "${PROJECT_SOURCE_DIR}/src/engine/biff8/Workbook.h")
# Qt's widgets as the window, the grid and the editor use them.
set(DVX_PCH_QT_WIDGETS ${DVX_PCH_STD}
  <QApplication> <QWidget> <QLabel> <QPushButton> <QLineEdit> <QComboBox> <QVBoxLayout> <QHBoxLayout> <QImage>
  <QPainter> <QString>)

# The headers each engine folder's sources share, precompiled once per folder.
set(engine_src "${PROJECT_SOURCE_DIR}/src/engine")
set(DVX_PCH_containers ${DVX_PCH_ENGINE})
set(DVX_PCH_formulas ${DVX_PCH_ENGINE}
  "${engine_src}/formulas/ParsedTokenList.h" "${engine_src}/formulas/FormulaWorkbook.h")
set(DVX_PCH_biff8 ${DVX_PCH_WORKBOOK})
set(DVX_PCH_xlsx ${DVX_PCH_WORKBOOK}
  "${engine_src}/containers/OpenXmlReader.h" "${engine_src}/containers/OpenXmlWriter.h")
set(DVX_PCH_api ${DVX_PCH_WORKBOOK} "${engine_src}/api/DzvSpreadsheet.h")
set(DVX_PCH_functions ${DVX_PCH_formulas}
  "${engine_src}/formulas/FormulaValues.h" "${engine_src}/formulas/WorkbookInfo.h"
  "${engine_src}/formulas/ArgumentFetching.h")
set(DVX_PCH_drawing ${DVX_PCH_ENGINE})
set(DVX_PCH_drawingrecords ${DVX_PCH_WORKBOOK} "${engine_src}/drawingrecords/ShapeRecords.h")
set(DVX_PCH_charts ${DVX_PCH_WORKBOOK})

# Unity builds: each library and test program compiles its sources in
# batches of DVX_UNITY_BATCH_SIZE, one compiler run per batch, so the headers the
# sources share are parsed and instantiated once per batch instead of once
# per source. Sources of one folder must then not define file-local helpers
# of the same name (see docs/DEVELOPING.md). -DDVX_UNITY=OFF compiles source by source.
# Batches of 16 cost less compiler time than batches of 8: most of a batch's
# time goes to the engine's headers and the templates they instantiate, which
# a batch compiles once. Measured cold against batches of 8: 0.83 to 0.91 of
# the compiler time for the formula functions and the container tests; for the
# fifteen libraries and test programs moved to 16 last, 0.83 in all (0.57 the
# fuzz seed program to 1.18 the editor, noisy), 0.92 for the whole build.
# Batches of 32 again: six libraries and test programs compiled side by side
# took 0.61 to 0.95 (0.71 of their sum) of the CPU time of batches of 16, and
# whole cold builds, one after the other on a loaded machine, 0.87 to 0.95. Much of a
# batch's time is the record headers' class templates (each std::unique_ptr of
# another record type costs GCC 12 about 15 ms to instantiate, and a source that
# includes biff8/Sheet.h instantiates well over a hundred), paid once per batch.
# The largest batch takes about 1.9 GB.
# Batches of 64: a whole cold build without ccache, side by side on 8 cores,
# took 1,262 CPU-s against 1,486 for batches of 32 (0.85), and 175 s against
# 207 s; the largest batch still takes under 2 GB.
option(DVX_UNITY "Compile the libraries and test programs in batches (unity builds)" ON)
set(DVX_UNITY_BATCH_SIZE 64 CACHE STRING "Sources per batch of a unity build")
function(dvx_unity target)
  if(DVX_UNITY)
    set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE ${DVX_UNITY_BATCH_SIZE})
    # A batch includes its sources, and GCC warns of every type of an included
    # file that derives from a file-local one (a test's fixture, say): in a
    # batch that is each source's own, as it would be alone.
    if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
      target_compile_options(${target} PRIVATE -Wno-subobject-linkage)
    endif()
  endif()
endfunction()
