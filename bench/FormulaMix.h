#pragma once
// The mix of formula texts the formula benchmarks use: references, areas,
// 3-D references, nested functions, strings, numbers, arrays and a name
// (Rate), about 40 characters on average, from a fixed seed.

#include <cstdint>
#include <vector>

#include "platform/rtl/UString.h"

namespace dzvbench {

inline std::vector<plat::UString> Mix(size_t count) {
  uint64_t seed = 42;
  auto next = [&seed](uint64_t n) {
    seed = seed * 6364136223846793005ull + 1442695040888963407ull;
    return static_cast<int64_t>((seed >> 33) % n);
  };
  auto row = [&] { return plat::IntToStr(1 + next(60000)); };
  auto num = [&] { return plat::IntToStr(next(1000)); };
  std::vector<plat::UString> texts;
  texts.reserve(count);
  for (size_t i = 0; i < count; ++i) {
    switch (next(9)) {
      case 0: texts.push_back(u"=SUM(A" + row() + u":B" + row() + u")*" + num()); break;
      case 1: texts.push_back(u"=IF(Sheet2!C" + row() + u">" + num() + u",\"yes\",\"no\")"); break;
      case 2: texts.push_back(u"=VLOOKUP(A" + row() + u",$D$1:$F$100,2,FALSE)"); break;
      case 3: texts.push_back(u"=ROUND(AVERAGE(B" + row() + u":B" + row() + u"),2)+Rate"); break;
      case 4: texts.push_back(u"=A" + row() + u"*1.05+B" + row() + u"-C" + row() + u"/2+D" + row()); break;
      case 5: texts.push_back(u"=SUMPRODUCT({1,2,3},D" + row() + u":F" + row() + u")"); break;
      case 6: texts.push_back(u"=CONCATENATE(\"Item \",A" + row() + u",\" of \",Sheet2!B" + row() + u")"); break;
      case 7:
        texts.push_back(u"=IF(AND(A" + row() + u">0,B" + row() + u"<100),SUM(C" + row() + u":C" + row() +
                        u"),\"none\")");
        break;
      default: texts.push_back(u"=MAX(Sheet1:Sheet2!A" + row() + u",MIN(B1:B" + row() + u"))"); break;
    }
  }
  return texts;
}

}  // namespace dzvbench
