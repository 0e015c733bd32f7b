/*
 * Keeps the workbook theme together with its BIFF8 THEME bytes. Reading joins the THEME body with
 * the CONTINUEFRT payloads and passes any package after the 16-byte header to the codec. Saving
 * builds the bytes when absent and splits them back into one THEME record and CONTINUEFRT records.
 * Standard themes are read once through the codec from embedded XML into a mutex-guarded map keyed
 * by version, then handed out as copies. EnsureStandardThemes must run before TryGetStandardTheme
 * can find anything.
 */
#include "engine/core/ThemeRecord.h"

#include <map>
#include <mutex>
#include <span>

#include "engine/core/DataStream.h"
#include "engine/core/TxBaseRecord.h"
#include "engine/core/XlsMessages.h"

namespace dzv {

// The embedded standard theme parts (generated from engine/core/themes).
std::span<const uint8_t> EmbeddedStandardThemePart(int32_t kind);

namespace {

using plat::TBytes;

// A package, when present, follows these 16 bytes; a body of exactly 16 carries only the version.
constexpr int32_t kThemeHeaderSize = 16;

struct TStandardThemes {
  std::mutex Lock;
  bool Built = false;
  // Built marks the map as read even when no part yielded a theme, so the codec is not asked
  // again.
  std::map<int32_t, std::unique_ptr<TThemeRecord>> ByVersion;
};

TStandardThemes& StandardThemes() {
  static TStandardThemes themes;
  return themes;
}

void PutUInt32(TBytes& bytes, size_t pos, uint32_t value) {
  // Low byte first, the order ThemeVersionOf reads back.
  for (int i = 0; i < 4; i++) bytes[pos + i] = static_cast<uint8_t>(value >> (8 * i));
}

}  // namespace

TThemeRecord::TThemeRecord() : theme_(NewDefaultTheme()) {}
TThemeRecord::~TThemeRecord() = default;

int32_t TThemeRecord::ThemeVersionOf(const TBytes& bytes) {
  if (bytes.size() < kThemeHeaderSize) return 0;
  uint32_t v = 0;
  for (int i = 0; i < 4; i++) v |= static_cast<uint32_t>(bytes[12 + i]) << (8 * i);
  return static_cast<int32_t>(v);
}

int32_t TThemeRecord::ContinuationCount() const {
  const auto length = static_cast<int64_t>(bytes_.size());
  if (length <= kFirstRecordBytes) return 0;
  // A ceiling division of the bytes past the first record: 8224 bytes give 1, 16434 still 1, 16435
  // give 2.
  return static_cast<int32_t>((length - (kFirstRecordBytes + 1)) / kContinueBytes + 1);
}

int32_t TThemeRecord::TotalSize() const {
  if (bytes_.empty()) return 0;
  // Each record adds a 4-byte header; each continuation also adds its 12-byte future header, so 16
  // per continuation.
  return static_cast<int32_t>(bytes_.size()) + 4 + 16 * ContinuationCount();
}

std::unique_ptr<TThemeRecord> TThemeRecord::LoadFromBiff8OrStandard(const TBytes& body,
                                                                     std::unique_ptr<TContinueRecord>& chain,
                                                                     IThemeCodec& codec) {
  // Without this, a known version would fall through to the package path.
  EnsureStandardThemes(codec);
  std::unique_ptr<TThemeRecord> standard;
  if (TryGetStandardTheme(ThemeVersionOf(body), standard)) {
    // The continuations are dropped unread, since the standard copy replaces whatever package they
    // carried.
    chain.reset();
    return standard;
  }
  return CreateFromBiff8(body, chain, codec);
}

std::unique_ptr<TThemeRecord> TThemeRecord::CreateFromBiff8(const TBytes& body, std::unique_ptr<TContinueRecord>& chain,
                                                            IThemeCodec& codec) {
  auto record = std::make_unique<TThemeRecord>();
  record->bytes_ = body;
  record->LoadFromBiff8(chain, codec);
  return record;
}

void TThemeRecord::LoadFromBiff8(std::unique_ptr<TContinueRecord>& chain, IThemeCodec& codec) {
  theme_ = NewDefaultTheme();
  // Read before joining; the version lies in the first 16 bytes, which joining leaves as they are.
  theme_->SetThemeVersion(ThemeVersionOf(bytes_));
  JoinContinuations(chain);
  if (bytes_.size() > kThemeHeaderSize) codec.ReadThemePackage(bytes_.data() + kThemeHeaderSize, bytes_.size() - kThemeHeaderSize, *this);
}

void TThemeRecord::JoinContinuations(std::unique_ptr<TContinueRecord>& chain) {
  // Owning the chain releases it on return, even when a short record raises.
  std::unique_ptr<TContinueRecord> owned = std::move(chain);
  for (const TxBaseRecord* r = owned.get(); r != nullptr; r = r->Continue.get()) {
    if (r->Data.size() < static_cast<size_t>(kFrtHeaderSize)) DzvRaiseXlsError(4);
    // Skips each record's 12-byte future header and appends the payload to the body.
    bytes_.insert(bytes_.end(), r->Data.begin() + kFrtHeaderSize, r->Data.end());
  }
}

bool TThemeRecord::TryGetStandardTheme(int32_t version, std::unique_ptr<TThemeRecord>& record) {
  TStandardThemes& themes = StandardThemes();
  std::lock_guard<std::mutex> guard(themes.Lock);
  const auto found = themes.ByVersion.find(version);
  if (found == themes.ByVersion.end()) return false;
  // A copy, so callers may change their record without touching the shared entry.
  record = CloneRecordAs(*found->second, nullptr);
  return true;
}

void TThemeRecord::PrepareForSave(IThemeCodec& codec, int32_t relIdPrefixMode) {
  // Bytes read from a file or built earlier are written as they are; Reset empties them to force a
  // rebuild.
  if (!bytes_.empty()) return;
  // The future-record header: the record id, then zeros.
  TBytes bytes(kThemeHeaderSize, 0);
  bytes[0] = static_cast<uint8_t>(kThemeRecordId & 0xFF);
  bytes[1] = static_cast<uint8_t>(kThemeRecordId >> 8);
  if (theme_->IsStandardTheme()) {
    // The header with the version and no package, the form LoadFromBiff8OrStandard can resolve to
    // a standard theme.
    PutUInt32(bytes, 12, kOfficeThemeVersion);
  } else {
    const TBytes package = codec.WriteThemePackage(*this, relIdPrefixMode);
    bytes.insert(bytes.end(), package.begin(), package.end());
  }
  bytes_ = std::move(bytes);
}

void TThemeRecord::Reset() {
  theme_->SetThemeVersion(0);
  bytes_.clear();
  xlsxPart_.clear();
}

std::unique_ptr<IKeptData>& TThemeRecord::PreservedPart(int32_t slot) {
  // Slots are 1-based: slot 1 is preserved_[0].
  if (slot < 1 || slot > kPreservedPartCount) DzvRaiseXlsError(0);
  return preserved_[static_cast<size_t>(slot - 1)];
}

std::unique_ptr<IKeptData>& TThemeRecord::PreservedPartOf(const void* owner) {
  // Slots 5 and 6 are preserved_[4] and [5]; a null owner never matches, even when the theme
  // returns null.
  if (owner != nullptr && owner == theme_->GetPreservedPartOwner(0)) return preserved_[4];
  if (owner != nullptr && owner == theme_->GetPreservedPartOwner(1)) return preserved_[5];
  DzvRaiseXlsError(0);
}

const IKeptData* TThemeRecord::GetPreservedPart(int32_t slot) const {
  // Unlike PreservedPart, an out-of-range slot gives null instead of raising.
  if (slot < 1 || slot > kPreservedPartCount) return nullptr;
  return preserved_[static_cast<size_t>(slot - 1)].get();
}

std::unique_ptr<TBaseRecord> TThemeRecord::Clone(TSheetInfo* /*sheetInfo*/) const {
  auto copy = std::make_unique<TThemeRecord>();
  // Deep-copies the theme, where ShallowClone shares it; both copy the kept parts.
  copy->theme_ = theme_->Clone();
  for (size_t i = 0; i < preserved_.size(); i++) copy->preserved_[i] = CloneKeptData(preserved_[i].get());
  copy->bytes_ = bytes_;
  copy->xlsxPart_ = xlsxPart_;
  copy->formatSchemeXml_ = formatSchemeXml_;
  return copy;
}

std::unique_ptr<TBaseRecord> TThemeRecord::ShallowClone() const {
  auto copy = std::make_unique<TThemeRecord>();
  copy->theme_ = theme_;
  for (size_t i = 0; i < preserved_.size(); i++) copy->preserved_[i] = CloneKeptData(preserved_[i].get());
  copy->bytes_ = bytes_;
  copy->xlsxPart_ = xlsxPart_;
  copy->formatSchemeXml_ = formatSchemeXml_;
  return copy;
}

void TThemeRecord::SaveToStream(IDataStream& writer, TSaveData* /*saveData*/, int32_t /*row*/) {
  if (bytes_.empty()) return;
  const auto length = static_cast<int32_t>(bytes_.size());
  // At most kFirstRecordBytes go in THEME, the rest in CONTINUEFRT records of up to kContinueBytes
  // each.
  int32_t pos = std::min(length, kFirstRecordBytes);
  writer.WriteRecordHeader(kThemeRecordId, static_cast<uint16_t>(pos));
  writer.WriteBytesRange(bytes_, 0, pos);
  static const uint8_t kZeros[10] = {};
  while (pos < length) {
    const int32_t d = std::min(length - pos, kContinueBytes);
    // The length counts the 12-byte future header (2-byte id plus 10 zeros) and the payload; 10000
    // bytes give a THEME of 8223 and one CONTINUEFRT of 12 + 1777.
    writer.WriteRecordHeader(kContinueFrtRecordId, static_cast<uint16_t>(kFrtHeaderSize + d));
    writer.WriteUInt16(kContinueFrtRecordId);
    writer.WriteBuffer(kZeros, sizeof kZeros);
    writer.WriteBytesRange(bytes_, pos, d);
    pos += d;
  }
}

void EnsureStandardThemes(IThemeCodec& codec) {
  TStandardThemes& themes = StandardThemes();
  std::lock_guard<std::mutex> guard(themes.Lock);
  if (themes.Built) return;
  // Filled locally and moved in at the end, so a codec that raises leaves the cache unbuilt and
  // the next call retries.
  std::map<int32_t, std::unique_ptr<TThemeRecord>> byVersion;
  for (int32_t kind = 0; kind <= 5; kind++) {
    const TBytes& xml = StandardThemeXml(kind);
    // Kinds without embedded XML are skipped.
    if (xml.empty()) continue;
    auto record = std::make_unique<TThemeRecord>();
    codec.ReadThemePart(xml, *record);
    const int32_t version = ThemeVersionOfKind(kind);
    record->GetTheme()->SetThemeVersion(version);
    // Kinds 1 and 2 share a version, so kind 2's record overwrites kind 1's when both exist.
    byVersion[version] = std::move(record);
  }
  themes.ByVersion = std::move(byVersion);
  themes.Built = true;
}

void ResetStandardThemes() {
  TStandardThemes& themes = StandardThemes();
  std::lock_guard<std::mutex> guard(themes.Lock);
  // The next EnsureStandardThemes reads every part again.
  themes.ByVersion.clear();
  themes.Built = false;
}

plat::UString StandardThemeFileName(int32_t kind) {
  switch (kind) {
    case 2:
      return u"theme2010.xml";
    case 3:
      return u"theme2013.xml";
    case 4:
      return u"theme2016.xml";
    case 5:
      return u"theme2019.xml";
    default:
      return {};
  }
}

const TBytes& StandardThemeXml(int32_t kind) {
  // Copied on first call into a static, so the references returned stay valid for the program's
  // life.
  static const std::array<TBytes, 6> parts = [] {
    std::array<TBytes, 6> result;
    for (int32_t k = 0; k < 6; k++) {
      const std::span<const uint8_t> bytes = EmbeddedStandardThemePart(k);
      result[static_cast<size_t>(k)].assign(bytes.begin(), bytes.end());
    }
    return result;
  }();
  static const TBytes kNone;
  // Out-of-range kinds share one empty buffer, which EnsureStandardThemes skips.
  if (kind < 0 || kind > 5) return kNone;
  return parts[static_cast<size_t>(kind)];
}

}  // namespace dzv
