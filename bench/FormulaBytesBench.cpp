// bench-libs: dzv
// The formula mix of the parser bench written as text and as BIFF8 bytes,
// and the bytes read back into tokens. Formulas go through in batches of
// 10,000 (parsed, then each phase timed over the batch), so the peak memory
// shows what the conversions keep, not a million stored lists.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <chrono>
#include <memory>
#include <vector>

#include "../tests/engine/formulas/TestRecordModel.h"
#include "FormulaMix.h"
#include "engine/formulas/Biff8FormulaReader.h"
#include "engine/formulas/Biff8FormulaWriter.h"
#include "engine/formulas/TextToTokens.h"
#include "engine/formulas/TokensToText.h"

namespace {

using namespace dzv;
using namespace dzvtest;
using Clock = std::chrono::steady_clock;

void BM_FormulaTextAndBytes(benchmark::State& state) {
  formulas::initialize();
  double textNs = 0, writeNs = 0, readNs = 0, bytesTotal = 0;
  const size_t count = static_cast<size_t>(state.range(0));
  {
    // Texts are made once, outside the timed loop; parsing is redone in each batch.
    const std::vector<plat::UString> texts = dzvbench::Mix(count);
    TRecordTestWorkbook book;
    book.ExternSheets[0] = {u"", u"Sheet2", u"Sheet2"};
    book.AddName(u"Rate", {});
    TTestRecordModel model(book);
    constexpr size_t kBatch = 10000;
    // The benchmark's own time includes parsing; the three counters come from the steady clock
    // around each phase alone.
    for (auto _ : state) {
      size_t check = 0;
      // 1,000,000 formulas make 100 batches; min keeps a last partial batch in range when count
      // isn't a multiple of 10,000.
      for (size_t from = 0; from < count; from += kBatch) {
        const size_t to = std::min(count, from + kBatch);
        // The lists and bytes go out of scope at the end of each batch, so only one batch's lists
        // are alive at a time.
        std::vector<std::unique_ptr<TParsedTokenList>> lists;
        lists.reserve(to - from);
        for (size_t i = from; i < to; ++i) {
          TFormulaConvertTextToInternal parser(&book, texts[i], 1);
          parser.Parse();
          lists.push_back(parser.TakeParsedTokens());
        }
        auto t0 = Clock::now();
        // check sums text lengths and token counts so the results are used.
        for (const auto& list : lists) check += GetFormulaText(*list, 0, 0, 0, &model).size();
        auto t1 = Clock::now();
        std::vector<plat::TBytes> bytes(lists.size());
        std::vector<int32_t> lengths(lists.size());
        // Each list is written into bytes[i] with its length in lengths[i]; the read phase passes
        // that length back.
        for (size_t i = 0; i < lists.size(); ++i) EncodeTokensToBiff8(&model, *lists[i], 0, bytes[i], lengths[i]);
        auto t2 = Clock::now();
        for (size_t i = 0; i < bytes.size(); ++i) {
          // A new reader for each formula, given the workbook's cache before Convert.
          TFormulaConvertBiff8ToInternal reader;
          reader.Cache = &book.Cache;
          check += static_cast<size_t>(reader.Convert(&model, 0, 0, bytes[i], 0, lengths[i])->Count());
        }
        auto t3 = Clock::now();
        // avg_bytes uses the buffers' sizes, summed across batches and iterations.
        for (const auto& b : bytes) bytesTotal += static_cast<double>(b.size());
        textNs += std::chrono::duration<double, std::nano>(t1 - t0).count();
        writeNs += std::chrono::duration<double, std::nano>(t2 - t1).count();
        readNs += std::chrono::duration<double, std::nano>(t3 - t2).count();
      }
      benchmark::DoNotOptimize(check);
    }
  }
  // Finalized after the block, once the lists and the book are gone.
  formulas::finalize();
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  // Every counter is per formula, over iterations × count: with one iteration and a million
  // formulas, 2 s in the text phase reads as 2,000 ns.
  const double n = static_cast<double>(state.iterations()) * static_cast<double>(count);
  state.counters["text_ns"] = textNs / n;
  state.counters["write_ns"] = writeNs / n;
  state.counters["read_ns"] = readNs / n;
  state.counters["avg_bytes"] = bytesTotal / n;
  // ru_maxrss in kilobytes divided by 1024 gives megabytes.
  state.counters["peak_rss_mb"] = static_cast<double>(usage.ru_maxrss) / 1024.0;
}
BENCHMARK(BM_FormulaTextAndBytes)->Arg(1000000)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
