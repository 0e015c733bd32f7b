/*
 * Tests page header and footer selection, the list of unsupported formulas and the stack of
 * calculation states. For each page, the header and footer are picked from three pairs by the
 * first-page and even-page switches, and setting a single header or footer turns switches off. The
 * unsupported list frees an equal entry as soon as it is added. TCalcStatePush pushes a state for
 * its scope and pops it on exit, including exit by exception.
 */
#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>

#include "engine/core/MicroDictionary.h"
#include "engine/formulas/CalcState.h"
#include "engine/formulas/CalcStateStack.h"
#include "engine/formulas/HeaderAndFooter.h"
#include "engine/formulas/UnsupportedFormula.h"

namespace dzv {
namespace {

// Gives each of the six slots a distinct text, so every case can tell which slot a page got.
THeaderAndFooter AllSix() {
  THeaderAndFooter hf;
  hf.DefaultHeader = u"&CDefault";
  hf.DefaultFooter = u"&CPage &P";
  hf.EvenHeader = u"&LEven";
  hf.EvenFooter = u"&LEven &P";
  hf.FirstHeader = u"&RFirst";
  hf.FirstFooter = u"&RFirst &P";
  return hf;
}

TEST(HeaderAndFooter, PagesTakeTheirTextsByTheSwitches) {
  struct Case {
    bool diffFirst, diffEven;
    int32_t page;
    const char16_t* header;
    const char16_t* footer;
  };
  // Page 1 takes the first texts only when DiffFirstPage is set, and even pages take the even
  // texts only when DiffEvenPages is set; all others use the default. For example, without the
  // first-page switch page 1 falls back to the default even when even pages differ.
  const Case cases[] = {
      {true, true, 1, u"&RFirst", u"&RFirst &P"},      {true, true, 2, u"&LEven", u"&LEven &P"},
      {true, true, 3, u"&CDefault", u"&CPage &P"},     {true, true, 4, u"&LEven", u"&LEven &P"},
      {false, true, 1, u"&CDefault", u"&CPage &P"},    {false, true, 2, u"&LEven", u"&LEven &P"},
      {false, true, 3, u"&CDefault", u"&CPage &P"},    {true, false, 1, u"&RFirst", u"&RFirst &P"},
      {true, false, 2, u"&CDefault", u"&CPage &P"},    {false, false, 1, u"&CDefault", u"&CPage &P"},
      {false, false, 2, u"&CDefault", u"&CPage &P"},
  };
  for (const Case& c : cases) {
    THeaderAndFooter hf = AllSix();
    hf.DiffFirstPage = c.diffFirst;
    hf.DiffEvenPages = c.diffEven;
    EXPECT_EQ(hf.GetHeaderForPage(c.page), c.header) << c.diffFirst << c.diffEven << " page " << c.page;
    EXPECT_EQ(hf.GetFooterForPage(c.page), c.footer) << c.diffFirst << c.diffEven << " page " << c.page;
  }
}

TEST(HeaderAndFooter, SetHeaderClearsBothSwitchesSoFootersGoBackToTheDefault) {
  THeaderAndFooter hf = AllSix();
  hf.DiffFirstPage = hf.DiffEvenPages = true;
  // SetHeader replaces the default header and clears both switches, so footers also return to the
  // default. The first and even texts stay stored.
  hf.SetHeader(u"&CNew");
  for (int32_t page = 1; page <= 3; ++page) {
    EXPECT_EQ(hf.GetHeaderForPage(page), u"&CNew") << page;
    EXPECT_EQ(hf.GetFooterForPage(page), u"&CPage &P") << page;
  }
  EXPECT_EQ(hf.GetFirstHeader(), u"&RFirst");  // kept, only no longer used
  hf.DiffEvenPages = true;
  // SetFooter likewise clears DiffEvenPages.
  hf.SetFooter(u"&CF");
  EXPECT_FALSE(hf.DiffEvenPages);
  EXPECT_EQ(hf.GetFooterForPage(2), u"&CF");
  // Clear returns every text and switch to a default-constructed state.
  hf.Clear();
  EXPECT_EQ(hf, THeaderAndFooter());
  EXPECT_TRUE(hf.GetHeaderForPage(1).empty());
}

// An entry that counts its own destruction.
int32_t freedEntries = 0;
// Counts destructions in freedEntries, so tests can see exactly when the list frees an entry.
class TCountedEntry : public TUnsupportedFormula {
 public:
  explicit TCountedEntry(const char16_t* text)
      : TUnsupportedFormula(kUnsupportedFunction, TCellAddress::Create(2, 3), text, u"book.xlsx") {}
  ~TCountedEntry() override { ++freedEntries; }
};

TEST(UnsupportedFormulas, AnEqualEntryHeldByAnotherObjectIsFreedAtOnce) {
  freedEntries = 0;
  {
    TUnsupportedFormulaList list;
    // The second entry equals the first, so Add frees it at once and the count stays at 1.
    list.Add(std::make_unique<TCountedEntry>(u"=FOO(1)"));
    list.Add(std::make_unique<TCountedEntry>(u"=FOO(1)"));
    EXPECT_EQ(list.Count(), 1);
    EXPECT_EQ(freedEntries, 1);  // the dropped one, while the list lives
  }
  // Leaving the scope frees the kept entry as well.
  EXPECT_EQ(freedEntries, 2);
}

TEST(UnsupportedFormulas, AnEmptyDictionaryContainsNoKey) {
  // With this comparer, pointers, including null, act as keys, and two comparers from the factory
  // compare equal.
  TFDictionary<const TUnsupportedFormula*, int32_t> set(DefaultUnsupportedFormulaComparer());
  const TCountedEntry entry(u"=FOO(1)");
  EXPECT_FALSE(set.ContainsKey(&entry));
  EXPECT_FALSE(set.ContainsKey(nullptr));
  set.Add(nullptr, 0);  // an absent entry is a key like any other (hash 42)
  EXPECT_TRUE(set.ContainsKey(nullptr));
  EXPECT_FALSE(set.ContainsKey(&entry));
  EXPECT_EQ(DefaultUnsupportedFormulaComparer(), DefaultUnsupportedFormulaComparer());
}

TEST(CalcStateStack, AnEmptyStackPeeksANullStateWithTheEmptyFlags) {
  TCalcStateStack stack;
  // Peeking an empty stack returns a null state with the empty flags.
  const TCalcStateAndStack top = stack.PeekCalcState();
  EXPECT_EQ(top.CalcState, nullptr);
  EXPECT_EQ(top.RecalcFlag, EmptyCalcFlags());
  stack.PopCalcState();  // nothing to pop: no harm
  EXPECT_TRUE(stack.IsEmpty());
  TCalcState state;
  TCalcStateAndStack entry = TCalcStateAndStack::Create(&state, TCalcFlags::FromBits(1));
  // Clear resets an entry to a null state and zero flag bits.
  TCalcStateAndStack::Clear(entry);
  EXPECT_EQ(entry.CalcState, nullptr);
  EXPECT_EQ(entry.RecalcFlag.Bits(), 0);
}

TEST(CalcStateStack, NestedCallsPopInOrderAlsoWhenTheInnerCallFails) {
  TCalcStateStack stack;
  TCalcState outer, inner;
  {
    // TCalcStatePush pushes in its constructor and pops in its destructor. The throw below
    // therefore unwinds the inner push and leaves the outer state, with its flag bits, on top
    // again.
    TCalcStatePush outerCall(stack, &outer, TCalcFlags::FromBits(1));
    EXPECT_EQ(stack.PeekCalcState().CalcState, &outer);
    try {
      TCalcStatePush innerCall(stack, &inner, TCalcFlags::FromBits(2));
      EXPECT_EQ(stack.PeekCalcState().CalcState, &inner);
      EXPECT_EQ(stack.PeekCalcState().RecalcFlag.Bits(), 2);
      throw std::runtime_error("the function failed");
    } catch (const std::runtime_error&) {
    }
    EXPECT_EQ(stack.PeekCalcState().CalcState, &outer);
    EXPECT_EQ(stack.PeekCalcState().RecalcFlag.Bits(), 1);
  }
  // Once the outer push ends, the stack is empty again and peeks a null state.
  EXPECT_TRUE(stack.IsEmpty());
  EXPECT_EQ(stack.PeekCalcState().CalcState, nullptr);
}

}  // namespace
}  // namespace dzv
