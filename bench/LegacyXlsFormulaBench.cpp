// bench-libs: legacyxls
// The older engine's formula codec: 100,000 formula texts parsed into BIFF8
// tokens (the parser decodes its own result as its last step, as it always
// does) and the tokens read back as text. Two sets: the shapes of the codec's
// fixture workbooks (tests/data/legacyxls/make_formulas.py, without array
// constants and intersections, which the parser does not write) with
// varying rows, and the mix of bench_FormulaBytesBench less its array and
// defined-name shapes. Run bench_FormulaBytesBench beside it: its text_ns
// and read_ns are the main engine's figures for the same steps.
#include <benchmark/benchmark.h>

#include <chrono>
#include <vector>

#include "FormulaMix.h"
#include "legacyxls/DzvMessages.h"
#include "legacyxls/XlsFormulaParser.h"
#include "legacyxls/XlsFormulaText.h"
#include "legacyxls/XlsReferences.h"

namespace {

using Clock = std::chrono::steady_clock;

// Nine sheet names, among them one with an apostrophe and one with a space, so some texts need
// quoted sheet names; there are no defined names.
class BenchGlobals final : public legacyxls::TReferenceGlobals {
 public:
  std::vector<plat::UString> Sheets{u"Main",     u"Sheet1", u"Sheet2", u"Data", u"O'Brien",
                                    u"My Sheet", u"Jan",    u"Feb",    u"Mar"};
  plat::UString GetSheetName(int32_t i) const override { return Sheets.at(static_cast<size_t>(i)); }
  int32_t NameCount() const override { return 0; }
  plat::UString NameText(int32_t) const override { return {}; }
};

class BenchBook final : public legacyxls::TFormulaResolver {
 public:
  // One SupBook sized to all nine sheets, which both the parser and RPNToString resolve sheet
  // references through.
  BenchBook() { Refs.AddSupBook(legacyxls::TSupBookRecord::CreateEmpty(Count())); }
  BenchGlobals Globals;
  legacyxls::TReferences Refs;
  int32_t Count() const { return static_cast<int32_t>(Globals.Sheets.size()); }
  std::span<const uint8_t> ArrayFormula(int32_t, int32_t) const override { return {}; }
  std::span<const uint8_t> TableFormula(int32_t, int32_t) const override { return {}; }
  plat::UString GetSheetName(int32_t e) const override { return Refs.GetSheetName(static_cast<uint16_t>(e), Globals); }
  plat::UString GetName(int32_t e, int32_t n) const override { return Refs.GetName(e, n, Globals); }
  // Matching ignores case by comparing upper-cased forms; index is written only when a sheet
  // matches.
  bool FindSheet(plat::UStringView name, int32_t& index) const override {
    for (int32_t i = 0; i < Count(); ++i)
      if (legacyxls::WideUpperCaseStr(Globals.Sheets[static_cast<size_t>(i)]) == legacyxls::WideUpperCaseStr(name)) {
        index = i;
        return true;
      }
    return false;
  }
  int32_t AddExternSheet(int32_t first, int32_t last) override { return Refs.AddSheet(Count(), first, last); }
};

std::vector<plat::UString> FixtureShapes(size_t count) {
  static const char16_t* const kShapes[] = {
      u"=1+2*3", u"=(1+2)*3", u"=2^3^2", u"=-2^2", u"=50%", u"=B#%*2", u"=\"a\"&\"b\"&B#", u"=B#<>C#",
      u"=(B#+C#)*(D#-E#)/2", u"=B#*-C#", u"=1.5", u"=123456789012", u"=TRUE", u"=#N/A", u"=\"say \"\"hi\"\"\"",
      u"=$B$#", u"=B$#:$C#", u"=A:A", u"=$C:$C", u"=SUM(A#:IV#)", u"=SUM(B1:B3,D#:D#)", u"=SUM((B1,C#))",
      u"=Data!A#", u"=Data!$B$2:C#", u"='O''Brien'!A#", u"='My Sheet'!B#*2", u"=SUM(Jan:Mar!B#)",
      u"=SUM(B1:B#)", u"=ROUND(B#,2)", u"=NOW()", u"=IF(B#>0,1,2)", u"=IF(B#,,2)",
      u"=IF(B#>1,IF(C#>2,1,2),3)", u"=VLOOKUP(B#,C1:D10,2,FALSE)", u"=INDEX(B1:D#,2,2)",
      u"=COUNTIF(B1:B#,\">5\")", u"=CONCATENATE(\"a\",B#,\"c\")", u"=DATE(2024,1,31)", u"=AND(B#,C#,D1)",
      u"=SUMPRODUCT(B1:B#,C1:C#)", u"=OFFSET(B#,1,1)", u"=CHOOSE(2,\"a\",\"b\",\"c\")"};
  std::vector<plat::UString> texts;
  texts.reserve(count);
  // A fixed seed and the same step as Mix give identical texts on every run.
  uint64_t seed = 42;
  for (size_t i = 0; i < count; ++i) {
    plat::UString t = kShapes[i % std::size(kShapes)];
    // Each '#' becomes a row number; the loop stops at a '#' followed by 'N', so "=#N/A" keeps its
    // error literal.
    for (size_t p; (p = t.find(u'#')) != plat::UString::npos && t[p + 1] != u'N';) {
      seed = seed * 6364136223846793005ull + 1442695040888963407ull;
      // (seed >> 33) % 60000 lies in 0..59999, so rows run from 1 to 60000.
      t.replace(p, 1, plat::IntToStr(static_cast<int64_t>(1 + (seed >> 33) % 60000)));
    }
    texts.push_back(t);
  }
  return texts;
}

// Mix shapes with '{' (array constants) or "Rate" (the name) are dropped, 2 of its 9 cases;
// drawing twice the count leaves about 1.56 × count texts to keep, so the list is normally full.
std::vector<plat::UString> MixShapes(size_t count) {
  std::vector<plat::UString> texts;
  for (plat::UString& t : dzvbench::Mix(count * 2))
    if (t.find(u'{') == plat::UString::npos && t.find(u"Rate") == plat::UString::npos && texts.size() < count)
      texts.push_back(std::move(t));
  return texts;
}

void Run(benchmark::State& state, const std::vector<plat::UString>& texts) {
  BenchBook book;
  double parseNs = 0, decodeNs = 0, bytes = 0;
  for (auto _ : state) {
    // Buffers are allocated before t0, so allocating them is not timed.
    std::vector<plat::TBytes> buffers(texts.size());
    auto t0 = Clock::now();
    for (size_t i = 0; i < texts.size(); ++i) {
      legacyxls::TParseString p(texts[i], &book, 0);
      p.Parse();
      // The buffer is sized to TotalSize before CopyToPtr fills it from offset 0.
      buffers[i].resize(static_cast<size_t>(p.TotalSize()));
      p.CopyToPtr(buffers[i], 0);
    }
    auto t1 = Clock::now();
    size_t check = 0;
    // Summing the text lengths keeps every decode's result in use.
    for (const plat::TBytes& b : buffers) check += legacyxls::RPNToString(b, 2, &book).size();
    auto t2 = Clock::now();
    benchmark::DoNotOptimize(check);
    // Bytes are counted after t2, outside both timed phases.
    for (const plat::TBytes& b : buffers) bytes += static_cast<double>(b.size());
    parseNs += std::chrono::duration<double, std::nano>(t1 - t0).count();
    decodeNs += std::chrono::duration<double, std::nano>(t2 - t1).count();
  }
  // n is the number of formulas handled over all iterations, e.g. 3 × 100,000 = 300,000.
  const double n = static_cast<double>(state.iterations()) * static_cast<double>(texts.size());
  state.counters["parse_ns"] = parseNs / n;
  state.counters["decode_ns"] = decodeNs / n;
  // The rate uses only the parse and decode phases, so it leaves out allocation and byte counting.
  state.counters["formulas_per_s"] = n / ((parseNs + decodeNs) / 1e9);
  state.counters["avg_bytes"] = bytes / n;
}

void BM_LegacyFormulaFixtureShapes(benchmark::State& state) {
  Run(state, FixtureShapes(static_cast<size_t>(state.range(0))));
}
void BM_LegacyFormulaBytesMix(benchmark::State& state) { Run(state, MixShapes(static_cast<size_t>(state.range(0)))); }

// Three fixed iterations, since each pass parses and decodes 100,000 texts.
BENCHMARK(BM_LegacyFormulaFixtureShapes)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_LegacyFormulaBytesMix)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
