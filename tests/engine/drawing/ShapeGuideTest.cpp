// Shape guides: built-in variables, the operators' arithmetic, the pass
// cache, formula text and cycles.

#include <gtest/gtest.h>

#include <cmath>

#include "ShapeTestSupport.h"
#include "engine/core/DzvMessages.h"
#include "platform/rtl/Exception.h"

using namespace dzv;
using namespace dzvtest;

namespace {

// A 100 x 40 box, so the built-in values below can be read straight from w = 100 and h = 40.
const TDrawingRelativeRect kGuideBox = TDrawingRelativeRect::Create(0, 0, 100, 40);

TShapeGuideRef Literal(double v) { return TShapeGuide::Create(u"", TShapeVal::Create(v)); }

// Creates the operator named by op, sets the arguments as literal guides in order, and evaluates
// the result as guide g in a new pass.
double Eval(const char16_t* op, std::initializer_list<double> args) {
  auto f = CreateShapeOperatorFormula(op);
  int32_t i = 0;
  for (double a : args) f->SetArg(i++, Literal(a));
  const TShapeGuideRef g = TShapeGuide::Create(u"g", std::move(f));
  return g->GetValue(0, kGuideBox, NewShapePass());
}

// "g" = "+- g 1 0": a guide that reaches itself.
TShapeGuideRef SelfAdding() {
  // g's first argument is g itself, so evaluating g reaches g again.
  auto f = std::make_unique<TShapeAddSub>();
  TShapeAddSub* formula = f.get();
  TShapeGuideRef g = TShapeGuide::Create(u"g", std::move(f));
  formula->SetArg1(g);
  formula->SetArg2(Literal(1));
  formula->SetArg3(Literal(0));
  return g;
}

// A failed lookup records a test failure and returns NaN, so the value comparison fails too.
double BuiltIn(const char16_t* name) {
  TShapeGuideRef g;
  EXPECT_TRUE(FindBuiltInGuide(name, g)) << plat::ToUtf8(name);
  return g ? g->GetValue(0, kGuideBox, NewShapePass()) : NAN;
}

}  // namespace

// A name splits into an optional leading multiplier, a kind and a divisor. For example, "3cd4"
// gives kind cd, multiplier 3 and divisor 4, and "cd2" gives multiplier 1.
TEST(ShapeGuide, BuiltInNamesParseTheirMultiplierAndDivisor) {
  struct {
    const char16_t* Name;
    TShapePresetKind Kind;
    double Multiplier, Divisor;
  } cases[] = {
      {u"wd2", TShapePresetKind::Pr_wd, 1, 2},   {u"hd6", TShapePresetKind::Pr_hd, 1, 6},
      {u"ssd8", TShapePresetKind::Pr_ssd, 1, 8}, {u"3cd4", TShapePresetKind::Pr_cd, 3, 4},
      {u"cd2", TShapePresetKind::Pr_cd, 1, 2},   {u"wd32", TShapePresetKind::Pr_wd, 1, 32},
  };
  for (const auto& c : cases) {
    TShapeGuideRef g;
    ASSERT_TRUE(FindBuiltInGuide(c.Name, g)) << plat::ToUtf8(c.Name);
    EXPECT_EQ(g->GetName(), c.Name);
    const auto* f = dynamic_cast<const TShapePresetFormula*>(g->GetFormula());
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->GetKind(), c.Kind);
    EXPECT_EQ(f->GetMultiplier(), c.Multiplier);
    EXPECT_EQ(f->GetDivisor(), c.Divisor);
  }
  // The names w, h and ss return the very object held in the shared table.
  for (const char16_t* shared : {u"w", u"h", u"ss"}) {
    TShapeGuideRef g;
    ASSERT_TRUE(FindBuiltInGuide(shared, g));
    EXPECT_EQ(g, BuiltInGuides().GetItem(shared));
  }
  TShapeGuideRef none;
  EXPECT_FALSE(FindBuiltInGuide(u"x1", none));
  // Neither a derived name nor digits alone are built-ins, and none stays null.
  EXPECT_FALSE(FindBuiltInGuide(u"123", none));
  EXPECT_EQ(none, nullptr);
  EXPECT_EQ(BuiltInGuides().Count(), 14);
  EXPECT_EQ(ShapePresetKindToName(TShapePresetKind::Pr_ssd), u"Pr_ssd");
  // Kind 14 lies past the named kinds, so its name is empty.
  EXPECT_EQ(ShapePresetKindToName(static_cast<TShapePresetKind>(14)), u"");
}

TEST(ShapeGuide, BuiltInValuesOfAHundredByFortyBox) {
  // ss = min(100, 40) = 40, ls = 100, hc = 100/2 = 50, vc = 40/2 = 20 and ssd8 = 40/8 = 5.
  EXPECT_EQ(BuiltIn(u"ss"), 40);
  EXPECT_EQ(BuiltIn(u"ls"), 100);
  EXPECT_EQ(BuiltIn(u"hc"), 50);
  EXPECT_EQ(BuiltIn(u"vc"), 20);
  EXPECT_EQ(BuiltIn(u"ssd8"), 5);
  // cd4 is 5400000, so cd is 21600000 and 3cd4 = 3*21600000/4 = 16200000.
  EXPECT_EQ(BuiltIn(u"3cd4"), 16200000);
  EXPECT_EQ(BuiltIn(u"cd4"), 5400000);
  EXPECT_EQ(BuiltIn(u"wd32"), 100.0 / 32);
  EXPECT_EQ(BuiltIn(u"r"), 100);
  EXPECT_EQ(BuiltIn(u"b"), 40);
  EXPECT_EQ(BuiltIn(u"t"), 0);
  int32_t m = 0, d = 0;
  // A leading + is not a valid multiplier and throws a conversion error. "-2wd3" splits into kind
  // wd, multiplier -2 and divisor 3.
  EXPECT_THROW(SplitBuiltInGuideName(u"+w", m, d), plat::EConvertError);
  EXPECT_EQ(SplitBuiltInGuideName(u"-2wd3", m, d), u"wd");
  EXPECT_EQ(m, -2);
  EXPECT_EQ(d, 3);
}

TEST(ShapeGuide, OperatorArithmetic) {
  struct {
    const char16_t* Op;
    std::initializer_list<double> Args;
    double Expected;
  } cases[] = {
      {u"at2", {1, 0}, 0},          {u"at2", {0, 1}, 5400000},      {u"at2", {-1, 0}, 10800000},
      {u"?:", {0, 7, 9}, 9},        {u"?:", {-5, 7, 9}, 9},         {u"?:", {1, 7, 9}, 7},
      {u"pin", {0, -5, 10}, 0},     {u"pin", {0, 15, 10}, 10},      {u"pin", {0, 5, 10}, 5},
      {u"mod", {3, 4, 0}, 5},       {u"*/", {6, 4, 3}, 8},          {u"+-", {6, 4, 3}, 7},
      {u"+/", {6, 4, 5}, 2},        {u"abs", {-3}, 3},              {u"max", {2, 3}, 3},
      {u"min", {2, 3}, 2},          {u"sqrt", {16}, 4},             {u"cos", {10, 0}, 10},
      {u"sin", {10, 5400000}, 10},  {u"cat2", {10, 1, 0}, 10},      {u"sat2", {10, 0, 1}, 10},
  };
  for (const auto& c : cases) EXPECT_NEAR(Eval(c.Op, c.Args), c.Expected, 1e-6) << plat::ToUtf8(c.Op);
  // 2700000 is 45°, so 10*tan 45° = 10.
  EXPECT_NEAR(Eval(u"tan", {10, 2700000}), 10, 1e-9);
}

// Each fault below gives 0 rather than infinity or NaN.
TEST(ShapeGuide, UnguardedArithmeticGivesZero) {
  // A zero divisor, 0/0, the root of a negative number, overflow.
  EXPECT_EQ(Eval(u"*/", {5, 1, 0}), 0);
  EXPECT_EQ(Eval(u"*/", {0, 1, 0}), 0);
  EXPECT_EQ(Eval(u"+/", {5, 1, 0}), 0);
  EXPECT_EQ(Eval(u"sqrt", {-4}), 0);
  EXPECT_EQ(Eval(u"*/", {1e300, 1e300, 1}), 0);
  // A literal that is no number reads as 0.
  EXPECT_EQ(Eval(u"+-", {NAN, 1, 0}), 1);
  // A built-in with divisor 0 gives 0 instead of dividing by zero.
  const TShapeGuideRef scaled = TShapeGuide::Create(u"w0", TShapePresetFormula::Create(TShapePresetKind::Pr_w, 1, 0));
  EXPECT_EQ(scaled->GetValue(0, kGuideBox, NewShapePass()), 0);
  const TShapeGuideRef g = TShapeGuide::Create(u"g", TShapeVal::Create(1));
  const TShapePass pass = NewShapePass();
  // Even a value stored straight into the pass cache reads back as 0 when it is not finite.
  g->SetPassValue(pass, INFINITY);
  EXPECT_EQ(g->GetValue(0, kGuideBox, pass), 0);
}

// g = a + 0 - 0. Pass p1 caches g = 5, so changing a's value in p1 afterwards has no effect. In
// p2, a's value is set to 9 before g is read, and g picks it up.
TEST(ShapeGuide, OnePassEvaluatesOnce) {
  const TShapeGuideRef a = TShapeGuide::Create(u"a", TShapeVal::Create(5));
  auto f = std::make_unique<TShapeAddSub>();
  f->SetArg1(a);
  f->SetArg2(Literal(0));
  f->SetArg3(Literal(0));
  const TShapeGuideRef g = TShapeGuide::Create(u"g", std::move(f));
  const TShapePass p1 = NewShapePass();
  EXPECT_EQ(g->GetValue(0, kGuideBox, p1), 5);
  a->SetPassValue(p1, 7);
  EXPECT_EQ(g->GetValue(0, kGuideBox, p1), 5);  // cached
  const TShapePass p2 = NewShapePass();
  a->SetPassValue(p2, 9);
  EXPECT_EQ(g->GetValue(0, kGuideBox, p2), 9);  // evaluated again
}

TEST(ShapeGuide, AGuideReachingItselfEvaluatesFromZero) {
  const TShapeGuideRef g = SelfAdding();
  const auto* formula = dynamic_cast<const TShapeArgFormula*>(g->GetFormula());
  // The innermost request, at depth 1025, gives 0 and so do the arguments
  // read there, which the pass then caches: the cycle ends in 0.
  EXPECT_EQ(g->GetValue(0, kGuideBox, NewShapePass()), 0);
  // The literal is itself again in the next pass.
  const TShapePass pass = NewShapePass();
  // The 0 cached for the literal inside the cycle belonged to the earlier pass only.
  EXPECT_EQ(formula->GetArg2()->GetValue(0, kGuideBox, pass), 1);
  EXPECT_TRUE(g->Equals(g.get()));
  // Two separate cycles of the same shape compare equal, without recursing
  // forever.
  EXPECT_TRUE(ShapeGuidesEqual(g, SelfAdding()));
}

TEST(ShapeGuide, FormulaTextComesBack) {
  const TShapeGeomRef geom = TShapeGeom::CreateIntf(u"");
  Av(*geom, u"adj1", u"val 50000");
  EXPECT_EQ(Formula(*geom, u"*/ h adj1 100000")->GetText(), u"*/ h adj1 100000");
  EXPECT_EQ(Formula(*geom, u"+- 0 5400000 wd32")->GetText(), u"+- 0 5400000 wd32");
  EXPECT_EQ(Formula(*geom, u"val 25")->GetText(), u"val 25");
  // An unknown operator keeps its text, with a leading space, and evaluates to 0.
  EXPECT_EQ(Formula(*geom, u"foo 1 2")->GetText(), u" foo 1 2");
  EXPECT_EQ(EvaluateShapeFormula(*Formula(*geom, u"foo 1 2"), 0, kGuideBox, 1), 0);
  try {
    // A built-in formula has no text of its own. GetText throws a core exception with error code
    // 0.
    TShapePresetFormula(TShapePresetKind::Pr_w, 1, 1).GetText();
    FAIL();
  } catch (const EDudoZovCoreException& e) {
    EXPECT_EQ(e.ErrorCode, 0);
  }
  EXPECT_EQ(TShapeGuide::Create(u"v", TShapeVal::Create(5))->ToString(), u"[v: (5)] ");
  // abs takes one argument, so index 1 is out of range.
  EXPECT_THROW(CreateShapeOperatorFormula(u"abs")->SetArg(1, nullptr), plat::ERangeError);
}

// Both guides named a stay in the list, and the name lookup returns the later one.
TEST(ShapeGuide, ListKeepsBothGuidesOfOneNameAndIndexesTheLater) {
  TShapeGuideList list;
  const TShapeGuideRef first = Literal(1), a1 = TShapeGuide::Create(u"a", TShapeVal::Create(1));
  const TShapeGuideRef a2 = TShapeGuide::Create(u"a", TShapeVal::Create(2));
  list.Add(first);
  list.Add(a1);
  list.Add(a2);
  EXPECT_EQ(list.GetCount(), 3);
  EXPECT_EQ(list.FindByName(u"a"), a2);
  // An unnamed guide is never found by name.
  EXPECT_EQ(list.FindByName(u""), nullptr);
  EXPECT_THROW(list.GetItem(3), plat::Exception);
  // Guides compare by name and value, not by identity. Two nulls are equal, while null and a guide
  // are not.
  EXPECT_FALSE(ShapeGuidesEqual(a1, a2));
  EXPECT_TRUE(ShapeGuidesEqual(a1, TShapeGuide::Create(u"a", TShapeVal::Create(1))));
  EXPECT_TRUE(ShapeGuidesEqual(nullptr, nullptr));
  EXPECT_FALSE(ShapeGuidesEqual(a1, nullptr));
}
