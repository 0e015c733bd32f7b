// Picture and object descriptions: which settings take part in equality,
// deep copies (checked over many random descriptions), the box of a new
// comment, anchors moved between numberings, and the object report of a
// range copy.

#include <gtest/gtest.h>

#include <functional>
#include <random>

#include "engine/core/CellRange.h"
#include "engine/core/FakeRowColSize.h"
#include "engine/core/TestHelpers.h"
#include "engine/core/DzvFont.h"
#include "engine/core/WorkbookApi.h"
#include "engine/drawing/FakeDrawingWorkbook.h"
#include "engine/drawing/ExcelObjectList.h"
#include "engine/drawing/FillStyle.h"
#include "engine/core/PrintValues.h"
#include "engine/drawing/ObjectProperties.h"
#include "engine/drawing/ShapeProperties.h"
#include "engine/drawing/ThemeStyles.h"

using namespace dzv;
using dzvtest::CoreErrorOf;

namespace {

// A sheet of 20-pixel rows and 64-pixel columns with one merged range.
class SheetBook : public dzv::testing::FakeDrawingWorkbook {
 public:
  // Sheet 1 is active by default, so CreateStandard looks at merged ranges.
  int32_t GetActiveSheet() override { return ActiveSheet; }
  IRowColSize* GetRowColSize() override { return &Sizes; }
  // Returns Merged when it holds the cell, and otherwise a one-cell range of the cell itself.
  void GetMergedCell(int32_t row, int32_t col, TXlsCellRange& range) override {
    range = Merged.HasRowCol(row, col) ? Merged : TXlsCellRange::Create(row, col, row, col);
  }
  int32_t ActiveSheet = 1;
  // Null by default, so every cell counts as its own range until a test sets one.
  TXlsCellRange Merged = TXlsCellRange::Null();
  dzvtest::FakeRowColSize Sizes;
};

// The box for C2 starts one row above the cell, at row 1, and one column to the right, at column
// 4, offset within those cells. It has a hidden infoBk solid fill, a line, default text settings,
// contrast 0x10000, no transparent colour and an empty crop.
TEST(ObjectProperties, ANewCommentBoxSitsBesideItsCell) {
  SheetBook book;
  const auto box = TCommentProperties::CreateStandard(2, 3, &book);  // C2
  const TClientAnchor& a = box->Anchor;
  EXPECT_EQ(3, a.AnchorFlags);
  EXPECT_EQ(1, a.Row1);
  EXPECT_EQ(102, a.Dy1);  // 8 of 20 pixels, in 1/255
  EXPECT_EQ(4, a.Col1);
  EXPECT_EQ(224, a.Dx1);  // 14 of 63.98 pixels, in 1/1024
  const TUISize size = a.CalcImageSize(book.Sizes);
  EXPECT_NEAR(75, size.Height, 0.1);
  EXPECT_NEAR(130, size.Width, 0.1);
  EXPECT_TRUE(box->Hidden);
  ASSERT_NE(nullptr, box->Fill);
  EXPECT_TRUE(box->Fill->GetHasFill());
  const auto* solid = dynamic_cast<const ISolidFill*>(box->Fill->GetFillStyle().get());
  ASSERT_NE(nullptr, solid);
  EXPECT_EQ(u"infoBk", SystemColorDrawingMLName(solid->GetColor().GetSystem()));
  ASSERT_NE(nullptr, box->Line);
  EXPECT_TRUE(box->Line->GetHasLine());
  ASSERT_NE(nullptr, box->TextProperties);
  EXPECT_TRUE(box->TextProperties->Equals(TObjectTextProperties()));
  EXPECT_EQ(0x10000, box->Contrast);
  EXPECT_EQ(-1, box->TransparentColor);
  EXPECT_EQ(TCropArea::Empty(), box->CropArea);
  EXPECT_FALSE(box->PictureFlag);

  // The box starts right of the merged range that holds the cell.
  book.Merged = TXlsCellRange::Create(2, 3, 3, 5);  // C2:E3
  // C2:E3 ends at column 5, so the box starts one column past it, at column 6.
  EXPECT_EQ(6, TCommentProperties::CreateStandard(2, 3, &book)->Anchor.Col1);
  // Without an active sheet the merged ranges are not asked.
  book.ActiveSheet = 0;
  // With sheet 0 active the merged range is ignored, and the box goes back to column 4.
  EXPECT_EQ(4, TCommentProperties::CreateStandard(2, 3, &book)->Anchor.Col1);
}

// Settings in changes leave two pictures equal, while each one in differences makes them unequal.
// FileName "a.PNG" differs from "a.png", so file names compare with case.
TEST(ObjectProperties, OnlyThePictureSettingsThatMatterTakePartInEquality) {
  // Each change of one setting, and whether the two pictures stay equal.
  const std::pair<const char*, std::function<void(TImageProperties&)>> changes[] = {
      {"AutoFill", [](TImageProperties& p) { p.AutoFill = true; }},
      {"AutoLine", [](TImageProperties& p) { p.AutoLine = true; }},
      {"AutoPict", [](TImageProperties& p) { p.AutoPict = false; }},
      {"Disabled", [](TImageProperties& p) { p.Disabled = true; }},
      {"DefaultSize", [](TImageProperties& p) { p.DefaultSize = true; }},
      {"PictureFlag", [](TImageProperties& p) { p.PictureFlag = false; }},
      {"BlipFill", [](TImageProperties& p) { p.BlipFill = TNoFill::CreateIntf(); }},
      {"Extension", [](TImageProperties& p) { p.Extension = std::make_shared<TXlsxObjectExtension>(5, u"<x/>"); }},
  };
  const std::pair<const char*, std::function<void(TImageProperties&)>> differences[] = {
      {"Grayscale", [](TImageProperties& p) { p.Grayscale = true; }},
      {"BiLevel", [](TImageProperties& p) { p.BiLevel = true; }},
      {"FileName", [](TImageProperties& p) { p.FileName = u"a.PNG"; }},
      {"CropArea", [](TImageProperties& p) { p.CropArea.CropFromLeft = 1; }},
      {"TransparentColor", [](TImageProperties& p) { p.TransparentColor = 0; }},
      {"Contrast", [](TImageProperties& p) { p.Contrast = 0; }},
      {"Brightness", [](TImageProperties& p) { p.Brightness = 1; }},
      {"Gamma", [](TImageProperties& p) { p.Gamma = 1; }},
      {"Lock", [](TImageProperties& p) { p.Lock = false; }},
      {"Print", [](TImageProperties& p) { p.Print = false; }},
      {"Published", [](TImageProperties& p) { p.Published = true; }},
      {"Macro", [](TImageProperties& p) { p.Macro = u"Run"; }},
      {"PreferRelativeSize", [](TImageProperties& p) { p.PreferRelativeSize = false; }},
      {"LockAspectRatio", [](TImageProperties& p) { p.LockAspectRatio = false; }},
      {"Anchor", [](TImageProperties& p) { p.Anchor.Dx2 = 5; }},
      {"ShapeName", [](TImageProperties& p) { p.ShapeName = u"Picture 2"; }},
      {"AltText", [](TImageProperties& p) { p.AltText = u"descr"; }},
      {"Title", [](TImageProperties& p) { p.Title = u"title"; }},
  };
  // The anchor covers row 1 to row 4 and column 1 to column 3.
  const auto base = TImageProperties::CreateIntf(TClientAnchor::CreateChecked(2, 1, 0, 1, 0, 4, 0, 3, 0),
                                                 u"Picture 1", u"a.png");
  // Each change is made on a fresh clone of base, so earlier cases never carry into later ones.
  for (const auto& [name, change] : changes) {
    auto other = std::static_pointer_cast<TImageProperties>(base->Clone());
    change(*other);
    EXPECT_TRUE(base->Equals(other.get())) << name;
  }
  for (const auto& [name, change] : differences) {
    auto other = std::static_pointer_cast<TImageProperties>(base->Clone());
    change(*other);
    EXPECT_FALSE(base->Equals(other.get())) << name;
  }
  // A null argument is never equal. A header picture and a plain picture with the same file name
  // are unequal in both directions, because their classes differ.
  EXPECT_FALSE(base->Equals(nullptr));
  // A header picture of equal settings is of another class.
  THeaderOrFooterImageProperties header;
  header.FileName = u"a.png";
  TImageProperties plain;
  plain.FileName = u"a.png";
  EXPECT_FALSE(plain.Equals(&header));
  EXPECT_FALSE(header.Equals(&plain));
}

// A crop area with all four values at -1 is stored as Empty. If any value is set, the area is
// stored as given.
TEST(ObjectProperties, CropAreasAndAnchorSteps) {
  TImageProperties p(TClientAnchor::CreateChecked(0, 0, 10, 0, 20, 3, 0, 2, 0), u"a.png");
  p.SetCropArea(TCropArea::Create(-1, -1, -1, -1));
  EXPECT_EQ(TCropArea::Empty(), p.CropArea);
  p.SetCropArea(TCropArea::Create(-1, 2, -1, -1));
  EXPECT_EQ(TCropArea::Create(-1, 2, -1, -1), p.CropArea);

  // The anchor runs from row 0, column 0 to row 3, column 2, with offsets 10 and 20 on the first
  // corner.
  const TClientAnchor before = p.Anchor;
  // IncAnchorCopy leaves p unchanged. It returns a copy whose rows and columns are each one higher
  // (1, 1, 4, 3) and whose offsets are kept.
  const auto moved = p.IncAnchorCopy();
  EXPECT_TRUE(p.Anchor.Equals(before));
  EXPECT_EQ((std::array{1, 1, 4, 3}), (std::array{moved->Anchor.Row1, moved->Anchor.Col1, moved->Anchor.Row2,
                                                  moved->Anchor.Col2}));
  EXPECT_EQ(10, moved->Anchor.Dy1);
  // IncAnchor returns the object itself, so DecAnchor can be chained after it; the pair restores
  // the anchor.
  p.IncAnchor().DecAnchor();
  EXPECT_TRUE(p.Anchor.Equals(before));
  EXPECT_TRUE(moved->DecAnchorCopy()->Anchor.Equals(before));
}

// Settings in differences break equality in both directions. Settings in kept, including children
// and the combo box, leave objects equal.
TEST(ObjectProperties, ObjectSettingsInEquality) {
  const std::pair<const char*, std::function<void(TObjectProperties&)>> differences[] = {
      {"TextProperties", [](TObjectProperties& p) { p.TextProperties->VAlignment = 2; }},
      {"no TextProperties", [](TObjectProperties& p) { p.TextProperties.reset(); }},
      {"ConstructorFlag", [](TObjectProperties& p) { p.ConstructorFlag = true; }},
      {"Fill", [](TObjectProperties& p) { p.Fill = TShapeFill::CreateIntf(false, nullptr); }},
      {"StyleRef", [](TObjectProperties& p) { p.StyleRef = TShapeFill::CreateIntf(true, TNoFill::CreateIntf()); }},
      {"Line", [](TObjectProperties& p) { p.Line = TShapeLine::CreateDefaultIntf(); }},
      {"ShapeProperties", [](TObjectProperties& p) { p.ShapeProperties = TShapeProperties::CreateIntf(); }},
      {"EffectStyle", [](TObjectProperties& p) { p.EffectStyle = std::make_unique<TEffectStyle>(); }},
      {"HyperlinkClick",
       [](TObjectProperties& p) {
         p.HyperlinkClick = TDrawingHyperlink::Create(u"#A1", u"", u"", u"", false, true, false);
       }},
      {"HyperlinkHover",
       [](TObjectProperties& p) {
         p.HyperlinkHover = TDrawingHyperlink::Create(u"#A1", u"", u"", u"", false, true, false);
       }},
      {"TextBody",
       [](TObjectProperties& p) {
         p.TextBody = TTxPr::Create(TBodyPr::Empty(), u"", TDrawingRichString::FromText(u"x"));
       }},
      {"Hidden", [](TObjectProperties& p) { p.Hidden = true; }},
      {"ThreeD", [](TObjectProperties& p) { p.ThreeD = true; }},
      {"Grayscale", [](TObjectProperties& p) { p.Grayscale = true; }},
  };
  const std::pair<const char*, std::function<void(TObjectProperties&)>> kept[] = {
      {"Checked", [](TObjectProperties& p) { p.Checked = 1; }},
      {"LinkedCell", [](TObjectProperties& p) { p.LinkedCell = u"A1"; }},
      {"ShapeId", [](TObjectProperties& p) { p.ShapeId = 7; }},
      {"SpinProperties", [](TObjectProperties& p) { p.SpinProperties = TSpinProperties::CreateDefault(); }},
      {"ComboBox", [](TObjectProperties& p) { p.EnsureComboBox().DropLines = 3; }},
      {"Children", [](TObjectProperties& p) { p.Children.push_back(TObjectProperties::CreateIntf()); }},
      {"LegacyShapeKey", [](TObjectProperties& p) { p.LegacyShapeKey = u"_x0000_s1025"; }},
      {"AutoFill", [](TObjectProperties& p) { p.AutoFill = true; }},
  };
  const TObjectPropertiesRef base = TObjectProperties::CreateIntf();
  for (const auto& [name, change] : differences) {
    const TObjectPropertiesRef other = std::static_pointer_cast<TObjectProperties>(base->Clone());
    change(*other);
    EXPECT_FALSE(base->Equals(other.get())) << name;
    EXPECT_FALSE(other->Equals(base.get())) << name;
  }
  for (const auto& [name, change] : kept) {
    const TObjectPropertiesRef other = std::static_pointer_cast<TObjectProperties>(base->Clone());
    change(*other);
    EXPECT_TRUE(base->Equals(other.get())) << name;
  }
  // An object is no picture, and a comment box no plain object.
  EXPECT_FALSE(base->Equals(TImageProperties::CreateIntf().get()));
  EXPECT_FALSE(base->Equals(std::make_shared<TCommentProperties>().get()));
  // An effect style is compared as the same object: a copy is not equal.
  base->EffectStyle = std::make_unique<TEffectStyle>();
  EXPECT_TRUE(base->Equals(base.get()));
  EXPECT_FALSE(base->Equals(base->CloneIntf().get()));
}

// With Position and Size null, GetPosition and GetSize read them from Frame. Reading Position
// directly throws until it is set, and once set, the explicit values win over Frame.
TEST(ObjectProperties, PositionSizeAndOptionsKind) {
  TObjectProperties p;
  p.Frame = TObjectFrame{10, 20, 30, 40};
  EXPECT_EQ(TPointF::Create(10, 20), p.GetPosition());
  EXPECT_EQ(TUISize::Create(30, 40), p.GetSize());
  EXPECT_THROW(p.Position.GetValue(), plat::EInvalidOperation);
  p.Position = TPointF::Create(1.5, 2.5);
  p.Size = TUISize::Create(3, 4);
  EXPECT_EQ(TPointF::Create(1.5, 2.5), p.GetPosition());
  EXPECT_EQ(TUISize::Create(3, 4), p.GetSize());
  EXPECT_FALSE(p.PictureFlag);
  EXPECT_TRUE(TImageProperties().PictureFlag);
  // The anchor-and-name constructor gives no text settings.
  EXPECT_EQ(nullptr, TObjectProperties::CreateIntf(TClientAnchor::Null(), u"Box")->TextProperties);
  // EnsureComboBox creates the combo box settings on first use with 8 drop lines.
  EXPECT_EQ(8, p.EnsureComboBox().DropLines);
  EXPECT_FALSE(p.IsGroupOptions());
}

// Random descriptions: every field that a copy carries, trees of children,
// fills, lines and text; never an effect style (compared as the object).
class RandomDescriptions {
 public:
  // Seeding the generator makes each seed rebuild the same description, so a failure can be
  // replayed from the seed it reports.
  explicit RandomDescriptions(uint32_t seed) : rng_(seed) {}

  // Makes either a plain object or a comment box at random. It gives each one up to two children
  // for every level of depth. The order of calls draws the random numbers, so changing that order
  // changes what every seed builds.
  TObjectPropertiesRef Make(int depth) {
    TObjectPropertiesRef p = Flip() ? TObjectProperties::CreateIntf() : std::make_shared<TCommentProperties>();
    p->FileName = Text();
    p->CropArea = TCropArea::Create(Int(3), Int(3), Int(3), Int(3));
    // Gives a value from -1 to 1.
    p->TransparentColor = Int(3) - 1;
    p->Contrast = Int(0x20000);
    p->Brightness = Int(5);
    p->Gamma = Int(5);
    p->Lock = Flip();
    p->Print = Flip();
    p->Published = Flip();
    p->Disabled = Flip();
    p->DefaultSize = Flip();
    p->AutoFill = Flip();
    p->AutoLine = Flip();
    p->AutoPict = Flip();
    p->Macro = Text();
    p->PreferRelativeSize = Flip();
    p->LockAspectRatio = Flip();
    p->Grayscale = Flip();
    p->BiLevel = Flip();
    if (Flip()) p->BlipFill = TSolidFill::CreateIntf(Color());
    // Row1 and Col1 are drawn from 0 to 8 and Row2 and Col2 from 9 to 28. The second corner
    // therefore always lies past the first.
    p->Anchor = Flip() ? TClientAnchor::Null()
                       : TClientAnchor::CreateChecked(Int(4), Int(9), Int(255), Int(9), Int(1024), Int(20) + 9,
                                                      Int(255), Int(20) + 9, Int(1024));
    p->ShapeName = Text();
    p->AltText = Text();
    p->Title = Text();
    if (Flip()) p->Extension = std::make_shared<TXlsxObjectExtension>(Int(6), Text());
    if (Flip()) p->TextProperties.reset();
    if (p->TextProperties) p->TextProperties->HAlignment = Int(4);
    p->ConstructorFlag = Flip();
    p->Hidden = Flip();
    p->Checked = Int(3);
    p->LinkedCell = Text();
    p->IsCellRangePicture = Flip();
    p->ThreeD = Flip();
    // Gives a value from -1 to 2998.
    p->ShapeId = Int(3000) - 1;
    if (Flip()) p->Fill = TShapeFill::CreateIntf(Flip(), Flip() ? TSolidFill::CreateIntf(Color()) : nullptr);
    if (Flip()) p->StyleRef = TShapeFill::CreateIntf(true, TSolidFill::CreateIntf(Color()));
    if (Flip())
      p->Line = TShapeLine::CreateIntfFull(Flip(), TLineStyle::CreateIntfWidth(TSolidFill::CreateIntf(Color()), Int(9)),
                                           Color(), Int(3));
    p->OleIcon = Flip();
    p->OleProgId = Text();
    p->OleDde = Flip();
    if (Flip()) p->TextBody = TTxPr::Create(Flip() ? TBodyPr::Default() : TBodyPr::Empty(), Text(),
                                            TDrawingRichString::FromText(Text()));
    if (Flip()) p->HyperlinkClick = TDrawingHyperlink::Create(u"#Sheet1!A" + Text(), u"", Text(), u"", false, true,
                                                              Flip());
    if (Flip()) p->HyperlinkHover = TDrawingHyperlink::Create(u"https://example.com/" + Text(), u"", u"", u"", false,
                                                              true, false);
    // Every description of one generator gets the same shape properties object, so a copy has to
    // keep that very object to compare equal.
    if (Flip()) p->ShapeProperties = shared_;
    p->LegacyObjectText = Text();
    if (Flip()) {
      p->EnsureComboBox().DropLines = Int(20);
      p->ComboBoxProperties->MultiSelection = {Flip(), Flip()};
    }
    p->SpinProperties.Max = Int(100);
    if (Flip()) p->Position = TPointF::Create(Int(50), Int(50));
    if (Flip()) p->Size = TUISize::Create(Int(50), Int(50));
    p->LegacyShapeKey = Text();
    if (depth > 0)
      for (int i = Int(3); i > 0; --i) p->Children.push_back(Make(depth - 1));
    return p;
  }

 private:
  bool Flip() { return (rng_() & 1) != 0; }
  // Gives a value from 0 to n - 1.
  int32_t Int(int32_t n) { return static_cast<int32_t>(rng_() % static_cast<uint32_t>(n)); }
  // Empty about one time in three, otherwise a number from 0 to 999 as text.
  plat::UString Text() { return Int(3) == 0 ? plat::UString() : plat::IntToStr(Int(1000)); }
  TDrawingColor Color() { return TDrawingColor::FromRgb(Int(256), Int(256), Int(256)); }

  std::mt19937 rng_;
  TShapePropertiesRef shared_ = TShapeProperties::CreateIntf();
};

// Children have no part in equality: compare the trees level by level.
void ExpectEqualTrees(const TObjectProperties& a, const TObjectProperties& b, int seed) {
  ASSERT_TRUE(a.Equals(&b)) << "seed " << seed;
  ASSERT_EQ(a.Children.size(), b.Children.size()) << "seed " << seed;
  for (size_t i = 0; i < a.Children.size(); ++i) {
    // Matching children must be distinct objects: the copy is deep all the way down.
    EXPECT_NE(a.Children[i], b.Children[i]);
    ExpectEqualTrees(*a.Children[i], *b.Children[i], seed);
  }
}

// Runs 10000 seeds at depths 0 to 2. Each copy must equal its source and be of the same class. It
// must own its fill, line, text settings, combo box and extension, and share the shape properties.
TEST(ObjectProperties, CopiesOfRandomDescriptionsEqualTheirSourcesAndOwnTheirParts) {
  for (int seed = 0; seed < 10000; ++seed) {
    RandomDescriptions random(static_cast<uint32_t>(seed));
    TObjectPropertiesRef source = random.Make(seed % 3);
    const TObjectPropertiesRef copy = source->CloneObject();
    ExpectEqualTrees(*source, *copy, seed);
    EXPECT_EQ(typeid(*source), typeid(*copy));
    if (source->Fill) {
      EXPECT_NE(source->Fill, copy->Fill);
    }
    if (source->Line) {
      EXPECT_NE(source->Line, copy->Line);
    }
    if (source->TextProperties) {
      EXPECT_NE(source->TextProperties.get(), copy->TextProperties.get());
    }
    if (source->ComboBoxProperties) {
      EXPECT_NE(source->ComboBoxProperties.get(), copy->ComboBoxProperties.get());
      EXPECT_EQ(source->ComboBoxProperties->MultiSelection, copy->ComboBoxProperties->MultiSelection);
    }
    if (source->Extension) {
      EXPECT_NE(source->Extension, copy->Extension);
    }
    if (source->BlipFill) {
      EXPECT_TRUE(source->BlipFill->Equals(copy->BlipFill.get()));
    }
    EXPECT_EQ(source->ShapeProperties, copy->ShapeProperties);  // shared, compared as the object
    EXPECT_EQ(source->SpinProperties, copy->SpinProperties);
    EXPECT_EQ(source->LegacyShapeKey, copy->LegacyShapeKey);
    EXPECT_EQ(source->GetPosition(), copy->GetPosition());
    // The copy stands on its own once the source is gone.
    source.reset();
    EXPECT_TRUE(copy->Equals(copy->CloneIntf().get()));
    // Stops at the first failing seed rather than report every later seed that fails.
    if (HasFailure()) break;
  }
}

TEST(ObjectProperties, SmallRecords) {
  // An address range whose first address is empty fails with core error 169.
  EXPECT_EQ(169, CoreErrorOf([] { TCellAddressRange::Create(TCellAddress(), TCellAddress::Create(1, 1)); }));
  // CreateDefault gives a spin that is not empty. A default-built spin with only Value and
  // Horizontal set still counts as empty, so IsEmpty looks past those two.
  EXPECT_FALSE(TSpinProperties::CreateDefault().IsEmpty());
  TSpinProperties spin;
  spin.Value = 5;
  spin.Horizontal = true;
  EXPECT_TRUE(spin.IsEmpty());
  // Type 10 has no name, -1 is "Undefined" and 30 has a name.
  EXPECT_EQ(u"", ObjectTypeToString(10));
  EXPECT_EQ(u"Undefined", ObjectTypeToString(-1));
  EXPECT_EQ(u"MicrosoftOfficeDrawing", ObjectTypeToString(30));
  EXPECT_FALSE(TPrinterDriverSettings::Empty().HasData());
  plat::TBytes data{1, 2};
  // Create copies the bytes: changing data afterwards leaves settings holding 1, 2.
  const TPrinterDriverSettings settings = TPrinterDriverSettings::Create(data);
  data[0] = 9;
  ASSERT_TRUE(settings.HasData());
  EXPECT_EQ((plat::TBytes{1, 2}), settings.Data);
  // No bytes are no driver data: a sheet given them writes no PLS record.
  EXPECT_FALSE(TPrinterDriverSettings::Create({}).HasData());
}

// A list made with true gathers ids by copy index. Moving to copy 1 closes copy 0 with ids 10 and
// 11.
TEST(ExcelObjectList, CopiesAreGatheredInOrder) {
  TExcelObjectList copies(true);
  copies.RecordCopy(0, 10);
  copies.RecordCopy(0, 11);
  copies.RecordCopy(1, 12);
  // Skipping from copy 1 to copy 3 fails with core error 0 and records nothing: the closed copies
  // and the current ids stay as they were.
  EXPECT_EQ(0, CoreErrorOf([&] { copies.RecordCopy(3, 13); }));
  EXPECT_EQ((std::vector<std::vector<int64_t>>{{10, 11}}), copies.GetCopies());
  EXPECT_EQ(1, copies.GetCurrentCopy());
  EXPECT_EQ(std::vector<int64_t>{12}, copies.GetCurrentCopyIds());
  EXPECT_EQ(0, CoreErrorOf([&] { copies.RecordCopy(0, 14); }));  // no way back

  TExcelObjectList plain;
  EXPECT_FALSE(plain.CollectsCopies());
  // A list built without the flag ignores RecordCopy.
  plain.RecordCopy(5, 1);  // nothing gathered
  EXPECT_TRUE(plain.GetCopies().empty());
  plain.Add(1, 1025);
  plain.Add(2, 1026);
  // Reverse puts the last item added first. An index past the end throws plat::Exception.
  plain.Reverse();
  EXPECT_EQ((TIdAndShapeId{2, 1026}), plain.GetItem(0));
  EXPECT_THROW(plain.GetItem(2), plat::Exception);
}

}  // namespace
