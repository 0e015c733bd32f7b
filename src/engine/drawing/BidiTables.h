#pragma once
// The compiled character data that BidiClass.cpp looks up; BidiTables.cpp is
// written by make_bidi_tables.py.

#include <cstddef>

#include "engine/drawing/BidiClass.h"

namespace dzv::bidi_tables {

struct TClassRun {
  char16_t First;
  TBidiClass Class;
};

struct TCodePair {
  char16_t Code;
  char16_t Partner;
};

extern const TClassRun kClassRuns[];
extern const size_t kClassRunCount;
extern const TCodePair kBracketPairs[];
extern const size_t kBracketPairCount;
extern const TCodePair kMirrorPairs[];
extern const size_t kMirrorPairCount;

}  // namespace dzv::bidi_tables
