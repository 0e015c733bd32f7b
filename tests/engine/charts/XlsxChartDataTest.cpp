/*
 * Tests the xlsx chart caches and data sources. Number caches expand into dense value lists, with
 * empty values at missing indexes and optionally one format per value. Sorting is stable by index,
 * and string caches expand in file order. Indexes past the sheet's rows raise a range error before
 * any allocation. Cloning a source copies its kind, reference and cache into new objects.
 */
#include <gtest/gtest.h>

#include "engine/charts/XlsxChartData.h"
#include "engine/charts/XlsxChartDataSource.h"

using namespace dzv;

namespace {

// Each point gets its own "#,##0" format while the cache gets `format`. This lets the tests show
// that expansion reports the cache's format. Points are kept in the given order, not sorted.
std::unique_ptr<TXlsxChartNumData> NumCache(std::initializer_list<std::pair<int64_t, double>> points,
                                            const char16_t* format = u"0.00") {
  auto cache = std::make_unique<TXlsxChartNumData>();
  cache->FormatCode = format;
  for (const auto& [idx, value] : points) {
    auto p = std::make_unique<TXlsxChartNumVal>();
    p->Idx = idx;
    p->Value = TCellValue::FromNumber(value);
    p->FormatCode = u"#,##0";
    cache->Points.push_back(std::move(p));
  }
  return cache;
}

// Points are kept in the given order, so the tests can feed unsorted indexes.
std::unique_ptr<TXlsxChartStrData> StrCache(std::initializer_list<std::pair<int64_t, const char16_t*>> points) {
  auto cache = std::make_unique<TXlsxChartStrData>();
  for (const auto& [idx, text] : points) {
    auto p = std::make_unique<TXlsxChartStrVal>();
    p->Idx = idx;
    p->Text = text;
    cache->Points.push_back(std::move(p));
  }
  return cache;
}

// The expansion as text: "-" for an empty value.
std::string Shown(const std::vector<TCellValue>& values) {
  std::string out;
  for (const TCellValue& v : values) {
    if (!out.empty()) out += " ";
    if (v.Kind == TCellValueKind::Empty)
      out += "-";
    else if (v.Kind == TCellValueKind::Number)
      out += std::to_string(static_cast<int>(v.GetAsNumber()));
    else
      out += plat::ToUtf8(v.GetAsString());
  }
  return out;
}

TEST(XlsxChartData, NumberCachesExpandWithGapsAsEmptyValues) {
  struct Case {
    std::initializer_list<std::pair<int64_t, double>> points;
    const char* expanded;
  };
  // For example, indexes 0, 2 and 3 leave index 1 empty. A single point at index 5 gives five
  // empty values before the 7. No points, or only a negative index, give an empty list.
  const Case cases[] = {
      {{{0, 10}, {2, 12}, {3, 13}}, "10 - 12 13"},
      {{{5, 7}}, "- - - - - 7"},
      {{}, ""},
      {{{-1, 4}}, ""},
  };
  for (const Case& c : cases) {
    auto cache = NumCache(c.points);
    std::vector<plat::UString> formats;
    std::vector<TCellValue> values;
    cache->ExpandValues(true, formats, values);
    EXPECT_EQ(Shown(values), c.expanded);
    // Every format is the cache's own, not the points'.
    EXPECT_EQ(formats.size(), values.size());
    for (const auto& f : formats) EXPECT_EQ(f, u"0.00");
    // With false the format list comes back empty, even after a call that filled it.
    cache->ExpandValues(false, formats, values);
    EXPECT_TRUE(formats.empty());
  }
}

TEST(XlsxChartData, NumberPointsAreSortedByIndexKeepingFileOrderOfEqualOnes) {
  auto cache = NumCache({{2, 2}, {0, 0}, {1, 1}, {1, 11}, {0, 100}});
  cache->SortPoints();
  std::vector<std::pair<int64_t, int>> held;
  for (const auto& p : cache->Points) held.emplace_back(p->Idx, static_cast<int>(p->Value.GetAsNumber()));
  // The sort is stable: (0, 0) stays ahead of (0, 100) and (1, 1) ahead of (1, 11), as in file
  // order.
  EXPECT_EQ(held, (std::vector<std::pair<int64_t, int>>{{0, 0}, {0, 100}, {1, 1}, {1, 11}, {2, 2}}));
  std::vector<plat::UString> formats;
  std::vector<TCellValue> values;
  cache->ExpandValues(false, formats, values);
  // Expansion gives one value per index and takes the first of equal indexes, so index 0 shows 0,
  // not 100.
  EXPECT_EQ(Shown(values), "0 1 2");
  // The comparer puts a null point before any real point and treats two nulls as equal.
  EXPECT_EQ(TXlsxChartNumValIdxComparer::Compare(nullptr, nullptr), 0);
  EXPECT_EQ(TXlsxChartNumValIdxComparer::Compare(nullptr, cache->Points[0].get()), -1);
  EXPECT_EQ(TXlsxChartNumValIdxComparer::Compare(cache->Points[0].get(), nullptr), 1);
}

TEST(XlsxChartData, StringCachesExpandInFileOrder) {
  std::vector<TCellValue> values;
  // Indexes 0 and 2 make a list of length 3 with an empty value at position 1.
  StrCache({{0, u"a"}, {2, u"c"}})->ExpandValues(values);
  EXPECT_EQ(Shown(values), "a - c");
  // The last point sets the length; position 0 meets the point of index 1 first.
  StrCache({{1, u"b"}, {0, u"a"}})->ExpandValues(values);
  EXPECT_EQ(Shown(values), "-");
}

TEST(XlsxChartData, AnIndexPastTheSheetsRowsIsARangeErrorNotAnAllocation) {
  // 2^31, 1048576 (one past the last 0-based row of a 1048576-row sheet) and 2^40 must each throw
  // ERangeError. They must not try to allocate a list that long.
  for (int64_t last : {int64_t(1) << 31, int64_t(1048576), int64_t(1) << 40}) {
    auto numbers = NumCache({{0, 1}, {last, 2}});
    std::vector<plat::UString> formats;
    // The value list starts non-empty, so the number case is tested on a list that already holds a
    // value.
    std::vector<TCellValue> values{TCellValue::FromNumber(9)};
    EXPECT_THROW(numbers->ExpandValues(true, formats, values), plat::ERangeError) << last;
    std::vector<TCellValue> texts;
    EXPECT_THROW(StrCache({{last, u"x"}})->ExpandValues(texts), plat::ERangeError) << last;
  }
}

TEST(XlsxChartData, SourcesCopyTheirKindReferenceAndCache) {
  TXlsxChartAxDataSource literal(TAxDataSourceType::NumLit);
  auto ref = std::make_unique<TXlsxChartNumRef>();
  ref->NumCache = NumCache({{0, 3}, {1, 4}});
  literal.Ref = std::move(ref);
  // The clone keeps the kind NumLit but holds a different cache object with the same points. No
  // formula is made for it.
  auto copy = literal.Clone(false, nullptr);
  EXPECT_EQ(copy->Kind, TAxDataSourceType::NumLit);
  auto* copied = dynamic_cast<TXlsxChartNumRef*>(copy->Ref.get());
  ASSERT_NE(copied, nullptr);
  EXPECT_EQ(copied->Formula, nullptr);
  ASSERT_NE(copied->NumCache, nullptr);
  EXPECT_NE(copied->NumCache.get(), static_cast<TXlsxChartNumRef*>(literal.Ref.get())->NumCache.get());
  std::vector<plat::UString> formats;
  std::vector<TCellValue> values;
  copied->NumCache->ExpandValues(false, formats, values);
  EXPECT_EQ(Shown(values), "3 4");
  EXPECT_FALSE(copy->HasExternRefs());

  TXlsxChartAxDataSource levels(TAxDataSourceType::MultiLvlStrRef);
  auto multi = std::make_unique<TXlsxChartMultiLvlStrRef>();
  multi->MultiLvlStrCache = std::make_unique<TXlsxChartMultiLvlStrData>();
  multi->MultiLvlStrCache->Levels.push_back(std::make_unique<TXlsxChartLvl>());
  multi->MultiLvlStrCache->Levels[0]->Points = std::move(StrCache({{0, u"q1"}})->Points);
  levels.Ref = std::move(multi);
  // Multi-level caches are copied level by level, points included.
  auto levelsCopy = levels.Clone(false, nullptr);
  auto* m = dynamic_cast<TXlsxChartMultiLvlStrRef*>(levelsCopy->Ref.get());
  ASSERT_NE(m, nullptr);
  ASSERT_EQ(m->MultiLvlStrCache->Levels.size(), 1u);
  EXPECT_EQ(m->MultiLvlStrCache->Levels[0]->Points[0]->Text, u"q1");

  // A source with nothing set clones to a source that is not a reference and has no Ref.
  TXlsxChartNumDataSource empty;
  auto emptyCopy = empty.Clone(false, nullptr);
  EXPECT_FALSE(emptyCopy->IsRef);
  EXPECT_EQ(emptyCopy->Ref, nullptr);
}

}  // namespace
