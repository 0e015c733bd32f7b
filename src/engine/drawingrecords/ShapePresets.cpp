/*
 * Maps drawing shape type numbers to DrawingML preset names and back, loads the geometry of every
 * preset once, and converts adjust values between the two scales. The name tables are built on
 * first use from one static list. The geometry table is decompressed and parsed from an embedded
 * resource that the module registers at start; it is published through an atomic pointer and
 * deleted when the module stops. The adjust helpers scale by 0.216, so 100000 DrawingML units
 * become 21600.
 */
#include "engine/drawingrecords/ShapePresets.h"

#include <atomic>
#include <climits>
#include <cmath>
#include <unordered_map>
#include <utility>

#include "engine/containers/OpenXmlReader.h"
#include "engine/core/ByteRoutines.h"
#include "engine/core/DzvMessages.h"
#include "engine/drawingrecords/Compressor.h"
#include "engine/drawingrecords/XlsxShapeReader.h"
#include "platform/rtl/Stream.h"

namespace dzv {

namespace {

constexpr char16_t kPresetResource[] = u"PresetShapes_xml";
// The root element name of the resource, which BuildShapeList compares exactly.
constexpr char16_t kPresetRoot[] = u"presetShapeDefinitons";

struct TShapeTypeName {
  TShapeType Type;
  const char16_t *Name;
};

// Shape types and their preset names; "rightArrow" names both 13 and 1021.
constexpr TShapeTypeName kShapeTypeNames[] = {
    {1, u"rect"},
    {2, u"roundRect"},
    {3, u"ellipse"},
    {4, u"diamond"},
    {5, u"triangle"},
    {6, u"rtTriangle"},
    {7, u"parallelogram"},
    {9, u"hexagon"},
    {10, u"octagon"},
    {11, u"plus"},
    {12, u"star5"},
    {13, u"rightArrow"},
    {15, u"homePlate"},
    {16, u"cube"},
    {19, u"arc"},
    {20, u"line"},
    {21, u"plaque"},
    {22, u"can"},
    {23, u"donut"},
    {32, u"straightConnector1"},
    {33, u"bentConnector2"},
    {34, u"bentConnector3"},
    {35, u"bentConnector4"},
    {36, u"bentConnector5"},
    {37, u"curvedConnector2"},
    {38, u"curvedConnector3"},
    {39, u"curvedConnector4"},
    {40, u"curvedConnector5"},
    {41, u"callout1"},
    {42, u"callout2"},
    {43, u"callout3"},
    {44, u"accentCallout1"},
    {45, u"accentCallout2"},
    {46, u"accentCallout3"},
    {47, u"borderCallout1"},
    {48, u"borderCallout2"},
    {49, u"borderCallout3"},
    {50, u"accentBorderCallout1"},
    {51, u"accentBorderCallout2"},
    {52, u"accentBorderCallout3"},
    {53, u"ribbon"},
    {54, u"ribbon2"},
    {55, u"chevron"},
    {56, u"pentagon"},
    {57, u"noSmoking"},
    {58, u"star8"},
    {59, u"star16"},
    {60, u"star32"},
    {61, u"wedgeRectCallout"},
    {62, u"wedgeRoundRectCallout"},
    {63, u"wedgeEllipseCallout"},
    {64, u"wave"},
    {65, u"foldedCorner"},
    {66, u"leftArrow"},
    {67, u"downArrow"},
    {68, u"upArrow"},
    {69, u"leftRightArrow"},
    {70, u"upDownArrow"},
    {71, u"irregularSeal1"},
    {72, u"irregularSeal2"},
    {73, u"lightningBolt"},
    {74, u"heart"},
    {76, u"quadArrow"},
    {77, u"leftArrowCallout"},
    {78, u"rightArrowCallout"},
    {79, u"upArrowCallout"},
    {80, u"downArrowCallout"},
    {81, u"leftRightArrowCallout"},
    {82, u"upDownArrowCallout"},
    {83, u"quadArrowCallout"},
    {84, u"bevel"},
    {85, u"leftBracket"},
    {86, u"rightBracket"},
    {87, u"leftBrace"},
    {88, u"rightBrace"},
    {89, u"leftUpArrow"},
    {90, u"bentUpArrow"},
    {91, u"bentArrow"},
    {92, u"star24"},
    {93, u"stripedRightArrow"},
    {94, u"notchedRightArrow"},
    {95, u"blockArc"},
    {96, u"smileyFace"},
    {97, u"verticalScroll"},
    {98, u"horizontalScroll"},
    {99, u"circularArrow"},
    {101, u"uturnArrow"},
    {102, u"curvedRightArrow"},
    {103, u"curvedLeftArrow"},
    {104, u"curvedUpArrow"},
    {105, u"curvedDownArrow"},
    {106, u"cloudCallout"},
    {107, u"ellipseRibbon"},
    {108, u"ellipseRibbon2"},
    {109, u"flowChartProcess"},
    {110, u"flowChartDecision"},
    {111, u"flowChartInputOutput"},
    {112, u"flowChartPredefinedProcess"},
    {113, u"flowChartInternalStorage"},
    {114, u"flowChartDocument"},
    {115, u"flowChartMultidocument"},
    {116, u"flowChartTerminator"},
    {117, u"flowChartPreparation"},
    {118, u"flowChartManualInput"},
    {119, u"flowChartManualOperation"},
    {120, u"flowChartConnector"},
    {121, u"flowChartPunchedCard"},
    {122, u"flowChartPunchedTape"},
    {123, u"flowChartSummingJunction"},
    {124, u"flowChartOr"},
    {125, u"flowChartCollate"},
    {126, u"flowChartSort"},
    {127, u"flowChartExtract"},
    {128, u"flowChartMerge"},
    {129, u"flowChartOfflineStorage"},
    {130, u"flowChartOnlineStorage"},
    {131, u"flowChartMagneticTape"},
    {132, u"flowChartMagneticDisk"},
    {133, u"flowChartMagneticDrum"},
    {134, u"flowChartDisplay"},
    {135, u"flowChartDelay"},
    {176, u"flowChartAlternateProcess"},
    {177, u"flowChartOffpageConnector"},
    {182, u"leftRightUpArrow"},
    {183, u"sun"},
    {184, u"moon"},
    {185, u"bracketPair"},
    {186, u"bracePair"},
    {187, u"star4"},
    {188, u"doubleWave"},
    {189, u"actionButtonBlank"},
    {190, u"actionButtonHome"},
    {191, u"actionButtonHelp"},
    {192, u"actionButtonInformation"},
    {193, u"actionButtonForwardNext"},
    {194, u"actionButtonBackPrevious"},
    {195, u"actionButtonEnd"},
    {196, u"actionButtonBeginning"},
    {197, u"actionButtonReturn"},
    {198, u"actionButtonDocument"},
    {199, u"actionButtonSound"},
    {200, u"actionButtonMovie"},
    {1000, u"lineInv"},
    {1001, u"nonIsoscelesTrapezoid"},
    {1002, u"heptagon"},
    {1003, u"decagon"},
    {1004, u"dodecagon"},
    {1006, u"star6"},
    {1007, u"star7"},
    {1009, u"star10"},
    {1010, u"star12"},
    {1011, u"round1Rect"},
    {1012, u"round2SameRect"},
    {1013, u"round2DiagRect"},
    {1014, u"snipRoundRect"},
    {1015, u"snip1Rect"},
    {1016, u"snip2SameRect"},
    {1017, u"snip2DiagRect"},
    {1018, u"teardrop"},
    {1019, u"pieWedge"},
    {1020, u"pie"},
    {1021, u"rightArrow"},
    {1022, u"leftCircularArrow"},
    {1023, u"leftRightCircularArrow"},
    {1024, u"frame"},
    {1025, u"halfFrame"},
    {1026, u"corner"},
    {1027, u"diagStripe"},
    {1028, u"chord"},
    {1029, u"cloud"},
    {1030, u"leftRightRibbon"},
    {1031, u"gear6"},
    {1032, u"gear9"},
    {1033, u"funnel"},
    {1034, u"mathPlus"},
    {1035, u"mathMinus"},
    {1036, u"mathMultiply"},
    {1037, u"mathDivide"},
    {1038, u"mathEqual"},
    {1039, u"mathNotEqual"},
    {1040, u"cornerTabs"},
    {1041, u"squareTabs"},
    {1042, u"plaqueTabs"},
    {1043, u"chartX"},
    {1044, u"chartStar"},
    {1045, u"chartPlus"},
    {1046, u"swooshArrow"},
    {1047, u"trapezoid"},
};

// Both directions are plain hash maps, so a lookup by name must match case and spelling exactly.
struct TNameTables {
  std::unordered_map<TShapeType, plat::UString> ByType;
  std::unordered_map<plat::UString, TShapeType> ByName;
};

const TNameTables &NameTables() {
  // A function-local static, built once and thread-safely on the first call.
  static const TNameTables tables = [] {
    TNameTables t;
    // Types missing from the list, such as 8, 14 and 17, get no name, so ShapeTypeToPresetName
    // returns an empty string for them.
    for (const TShapeTypeName &entry : kShapeTypeNames)
      t.ByType.emplace(entry.Type, entry.Name);
    // Every shape type in ascending order, so the later of two types of one
    // name wins; 13 stays out, so "rightArrow" reads as 1021.
    const auto add = [&t](TShapeType type) {
      // Because 13 is skipped, "rightArrow" maps to 1021, while type 13 still maps to the name
      // "rightArrow".
      if (type == 0 || type == kShapeTypeRightArrow)
        return;
      const auto it = t.ByType.find(type);
      if (it != t.ByType.end())
        t.ByName[it->second] = type;
    };
    // Types absent from ByType fail the find and are passed over, so the ranges may cover gaps.
    for (TShapeType type = 0; type <= 202; ++type)
      add(type);
    for (TShapeType type = 1000; type <= 1047; ++type)
      if (type != 1005)
        add(type);
    add(kShapeTypeNil);
    return t;
  }();
  return tables;
}

// Null until ShapeList publishes a table, and null again after FreePresetShapes.
std::atomic<TShapeGeomTable *> gShapeList{nullptr};

void RegisterPresetShapes() {
  // ShapeList opens the resource by this name, so registration must come before the first
  // ShapeList call.
  RegisterResource(kPresetResource, EmbeddedPresetShapesXml());
}

// The pointer is taken out before deleting, so a later ShapeList builds a fresh table; references
// returned earlier must not be used after this.
void FreePresetShapes() { delete gShapeList.exchange(nullptr); }

bool IsArrowType(TShapeType type) {
  // These are the types whose second adjust value (0x0148) may go above 21600 in AdjustToEscher.
  return type == 13 || type == 14 || (type >= 66 && type <= 70) || type == 93 ||
         type == 94 || type == 1021;
}

} // namespace

TEngineModule PresetShapesModule{"preset shapes", RegisterPresetShapes,
                                 FreePresetShapes};

plat::UString ShapeTypeToPresetName(TShapeType shapeType) {
  const auto &byType = NameTables().ByType;
  const auto it = byType.find(shapeType);
  // Both 13 and 1021 give "rightArrow"; 8 gives an empty string.
  return it == byType.end() ? plat::UString() : it->second;
}

TShapeType PresetNameToShapeType(plat::UStringView name) {
  const auto &byName = NameTables().ByName;
  const auto it = byName.find(plat::UString(name));
  // An unknown name, or a name in different case, gives 0.
  return it == byName.end() ? 0 : it->second;
}

std::unique_ptr<TShapeGeomTable>
TShapePresets::BuildShapeList(std::span<const uint8_t> deflated) {
  // Decompress takes a byte vector, so the span is copied first.
  const plat::TBytes bytes(deflated.begin(), deflated.end());
  plat::TMemoryStream text;
  TCompressor::Decompress(bytes, 0, text);
  // The decompressed text is rewound so the reader starts at its beginning.
  text.SetPosition(0);
  std::unique_ptr<TOpenXmlReader> reader =
      TOpenXmlReader::CreateStreamReader(text, false);
  reader->SetMainNamespace(u"");
  reader->NextTag();
  // The first tag must be the root; any other tag throws, with the tag name found in the message.
  if (reader->GetTagName() != kPresetRoot)
    throw EDudoZovException(plat::UString(reader->GetTagName()) +
                            u" in TShapePresets (Assertion failure)");
  auto table = std::make_unique<TShapeGeomTable>();
  const bool emptyRoot = reader->IsEmptyTag();
  // A root with no children, or a text that ends right after it, raises a core error, so a built
  // table is never empty.
  if (emptyRoot || !reader->NextTag() || reader->Eof())
    DzvRaiseCoreError(0);
  TXlsxShapeReader shapeReader(*reader);
  // Each child of the root is one preset: its tag name is the key and TXlsxShapeReader reads its
  // geometry. The loop ends at the root's end tag, and reaching the end of the text first is an
  // error.
  while (!reader->AtEndTag(kPresetRoot)) {
    if (reader->Eof())
      DzvRaiseCoreError(0);
    const plat::UString name(reader->GetTagName());
    TShapeGeomRef geometry;
    shapeReader.ReadGeometry(name, geometry);
    table->Add(name, std::move(geometry));
  }
  return table;
}

const TShapeGeomTable &TShapePresets::ShapeList() {
  // Fast path: the acquire load pairs with the publishing exchange, so the table's contents are
  // visible once the pointer is.
  TShapeGeomTable *table = gShapeList.load(std::memory_order_acquire);
  if (table)
    return *table;
  plat::TBytes resource;
  {
    std::unique_ptr<plat::TStream> stream = OpenResourceStream(kPresetResource);
    stream->SetPosition(0);
    resource = stream->ReadBytes(0);
  }
  std::unique_ptr<TShapeGeomTable> built = BuildShapeList(resource);
  TShapeGeomTable *expected = nullptr;
  // Two threads may both build a table; only the first exchange installs its table.
  if (gShapeList.compare_exchange_strong(expected, built.get(),
                                         std::memory_order_acq_rel))
    return *built.release();
  return *expected; // another thread published first: ours is freed
}

bool TShapePresets::AdjustPropertyId(plat::UStringView guideName,
                                     int32_t &propertyId) {
  constexpr int32_t kFirstAdjust = 0x0147;
  // The name needs at least "adj".
  if (guideName.size() < 3)
    return false;
  for (size_t i = 0; i < 3; ++i) {
    const char16_t c = guideName[i];
    const char16_t lower =
        (c >= u'A' && c <= u'Z') ? static_cast<char16_t>(c + 32) : c;
    // ASCII capitals are lowered one at a time, so "ADJ", "Adj" and "adj" all match; the
    // characters after them must be the digits 0 to 9.
    if (lower != u"adj"[i])
      return false;
  }
  const plat::UStringView rest = guideName.substr(3);
  if (rest.empty()) {
    propertyId = kFirstAdjust;
    return true;
  }
  // The suffix has one or two digits, and a leading zero is accepted: "adj01" gives 0x0147, like
  // "adj1" and "adj".
  if (rest.size() > 2)
    return false;
  int32_t n = 0;
  for (char16_t c : rest) {
    if (c < u'0' || c > u'9')
      return false;
    n = n * 10 + (c - u'0');
  }
  // "adj0" and "adj11" are rejected; "ADJ3" gives 0x0149.
  if (n < 1 || n > 10)
    return false;
  propertyId = kFirstAdjust + n - 1;
  return true;
}

int32_t TShapePresets::AdjustToEscher(int32_t propertyId, TShapeType shapeType,
                                      int32_t &defaultValue, int64_t value) {
  // 10800 is the default for every type not listed in the switch below.
  defaultValue = 10800;
  double scaled =
      std::nearbyint(static_cast<double>(value) * 0.216); // halves to even
  // Only the upper side is cut, so negative values pass unchanged; the second adjust value of an
  // arrow is not cut, so 150000 on type 13 stays 32400.
  if (scaled > 21600 && !(propertyId == 0x0148 && IsArrowType(shapeType)))
    scaled = 21600;
  switch (shapeType) {
  case 2:
    defaultValue = 3424;
    break;
  case 7:
  case 8:
  case 9:
  case 11:
  case 22:
  case 132:
  case 1047:
    defaultValue = 5400;
    break;
  case 10:
    defaultValue = 6171;
    break;
  case 111:
  case 117:
  case 119:
    defaultValue = 4320;
    break;
  case 96:
    defaultValue = 17400;
    // Type 96 is shifted after the cut: 4653 gives 1005 + 16515 = 17520, and since the cut to
    // 21600 comes first, the result can reach at most 38115.
    scaled += 16515;
    break;
  default:
    break;
  }
  // The int32 clamp keeps the cast defined for results too large for 32 bits.
  if (scaled > INT32_MAX)
    scaled = INT32_MAX;
  if (scaled < INT32_MIN)
    scaled = INT32_MIN;
  return static_cast<int32_t>(scaled);
}

int64_t TShapePresets::AdjustFromEscher(int64_t value) {
  // The cast truncates toward zero, so 1 gives 4 and -1 gives -4; AdjustToEscher(4) then gives 1,
  // so the round trip loses precision.
  return static_cast<int64_t>(static_cast<double>(value) / 0.216);
}

} // namespace dzv
