/*
 * Loads the built-in table styles from a deflated XML resource, once and on first lookup, into a
 * map keyed by upper-cased style name. Each entry holds one table style and the differential
 * formats read beside it. The resource is opened under the name that RegisterBuiltinTableStyles
 * registers, so registration has to come before the first TryGetStyle or Count. Any deviation from
 * the expected layout raises an error rather than yielding a partial map.
 */
#include "engine/xlsx/BuiltinTableStyles.h"

#include <zlib.h>

#include <map>
#include <memory>
#include <string>

#include "engine/containers/OpenXmlReader.h"
#include "engine/core/BaseXlsxRecordLoader.h"
#include "engine/core/ByteRoutines.h"
#include "engine/core/DXFRecord.h"
#include "engine/core/DzvMessages.h"
#include "engine/core/StrUtils.h"
#include "engine/core/TableStyles.h"
#include "platform/rtl/Stream.h"

namespace dzv {

namespace {

// One name serves both registration and loading, so the two stay in step.
constexpr char16_t kTableStylesResource[] = u"PresetTableStyles_xml";
constexpr char16_t kTableStylesRoot[] = u"presetTableStyles";
// The document inflates to about half a megabyte.
constexpr size_t kMaxInflated = 8u << 20;

// A preset as loaded. Styles is checked to hold exactly one record, which TryGetStyle hands out as
// item 0; Dxfs are the differential formats read from the same preset element.
struct TBuiltinTableStyle {
  TXlsxTableStyleRecordList Styles;
  TDXFRecordList Dxfs;
};

using TBuiltinTableStyleMap = std::map<plat::UString, std::unique_ptr<TBuiltinTableStyle>>;

[[noreturn]] void RaisePresetAssertion() {
  throw EDudoZovException(u"BuiltinTableStyles (Assertion failure)");
}

// Inflates a zlib stream in 32 KB steps and appends each step's output, sizeof buffer - avail_out.
// For example, 100 bytes left free gives 32668 bytes appended. The loop ends on anything but Z_OK.
// Only Z_STREAM_END is accepted, so truncated input (Z_BUF_ERROR) or output past kMaxInflated
// raises an error.
std::string InflatePresets(std::span<const uint8_t> deflated) {
  z_stream z{};
  if (inflateInit(&z) != Z_OK) DzvRaiseCoreError(0);
  std::string out;
  char buffer[1 << 15];
  z.next_in = const_cast<Bytef*>(deflated.data());
  z.avail_in = static_cast<uInt>(deflated.size());
  int result = Z_OK;
  while (result == Z_OK) {
    z.next_out = reinterpret_cast<Bytef*>(buffer);
    z.avail_out = sizeof buffer;
    result = inflate(&z, Z_NO_FLUSH);
    out.append(buffer, sizeof buffer - z.avail_out);
    if (out.size() > kMaxInflated) result = Z_DATA_ERROR;
  }
  // Frees the zlib state before the result is checked, so the error path does not leak it.
  inflateEnd(&z);
  if (result != Z_STREAM_END) DzvRaiseCoreError(0);
  return out;
}

// Expects a presetTableStyles root holding one element per style, named by the style. Each
// contains dxfs and then tableStyles. A repeated name replaces the earlier entry in the map.
std::unique_ptr<TBuiltinTableStyleMap> LoadPresetTableStyles() {
  std::unique_ptr<plat::TStream> resource = OpenResourceStream(kTableStylesResource);
  resource->SetPosition(0);
  const plat::TBytes deflated = resource->ReadBytes(0);
  const std::string text = InflatePresets(deflated);
  plat::TMemoryStream stream(std::vector<uint8_t>(text.begin(), text.end()));
  std::unique_ptr<TOpenXmlReader> reader = TOpenXmlReader::CreateStreamReader(stream, false);
  reader->SetMainNamespace(u"");
  TBaseXlsxRecordLoaderFactory* factory = XlsxRecordLoaderFactory();
  if (!factory) RaisePresetAssertion();
  std::unique_ptr<TBaseXlsxRecordLoader> loader = factory->CreateLoader(*reader, nullptr);
  reader->NextTag();
  if (reader->GetTagName() != kTableStylesRoot) RaisePresetAssertion();
  auto styles = std::make_unique<TBuiltinTableStyleMap>();
  // An empty root, or a document that ends right after it, is an error; otherwise the reader moves
  // onto the first style element.
  if (reader->IsEmptyTag() || !reader->NextTag()) DzvRaiseCoreError(0);
  while (!reader->AtEndTag(kTableStylesRoot)) {
    if (reader->Eof()) DzvRaiseCoreError(0);
    const plat::UString name(reader->GetTagName());
    auto style = std::make_unique<TBuiltinTableStyle>();
    reader->NextTag();
    if (reader->GetTagName() != u"dxfs") RaisePresetAssertion();
    // ReadDxfs has to leave the reader on the sibling that follows, which the next check requires
    // to be tableStyles.
    loader->ReadDxfs(style->Dxfs);
    if (reader->GetTagName() != u"tableStyles") RaisePresetAssertion();
    loader->ReadTableStyles(style->Styles, -1);
    if (style->Styles.GetCount() != 1) RaisePresetAssertion();
    // Past the style's end tag.
    if (!reader->AtEndTag(name)) RaisePresetAssertion();
    (*styles)[StrToUpperInvariant(name)] = std::move(style);
  }
  return styles;
}

const TBuiltinTableStyleMap& PresetTableStyleMap() {
  // A function-local static is initialised once, even under concurrent first calls. If loading
  // throws, the next call tries again.
  static const std::unique_ptr<TBuiltinTableStyleMap> styles = LoadPresetTableStyles();
  return *styles;
}

}  // namespace

void RegisterBuiltinTableStyles() { RegisterResource(kTableStylesResource, EmbeddedPresetTableStylesXml()); }

namespace BuiltinTableStyles {

// Both outputs are cleared first, so a miss returns false with both null. The lookup ignores case
// because both sides are upper-cased.
bool TryGetStyle(plat::UStringView name, const TXlsxTableStyleRecord*& style, const TDXFRecordList*& dxfs) {
  style = nullptr;
  dxfs = nullptr;
  const TBuiltinTableStyleMap& styles = PresetTableStyleMap();
  const auto it = styles.find(StrToUpperInvariant(name));
  if (it == styles.end()) return false;
  style = &it->second->Styles.GetItem(0);
  dxfs = &it->second->Dxfs;
  return true;
}

// Counting loads the styles if no lookup has done so yet.
int32_t Count() { return static_cast<int32_t>(PresetTableStyleMap().size()); }

}  // namespace BuiltinTableStyles

}  // namespace dzv
