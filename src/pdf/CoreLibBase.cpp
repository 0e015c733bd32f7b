/*
 * Keeps one process-wide registry that maps interface ids to shared service objects. It also holds
 * a font-settings object that batches change notifications, a drawing-settings base that forwards
 * font, fill and stroke changes to virtual hooks, and helpers that format a TDateTime as PDF and
 * XMP date text. Current() builds the registry on first use, and Finalize() ends it for good.
 */
#include "pdf/CoreLibBase.h"

#include <chrono>
#include <cmath>

namespace pdf {

// ---- service registry ----

namespace {
struct RegistryHolder {
  std::unique_ptr<TDvxPDFLibPlatformServices> instance;
  bool finalized = false;
};
// A function-local static, built on the first call, so the registry does not depend on the order
// in which other statics start up.
RegistryHolder& Holder() {
  static RegistryHolder holder;
  return holder;
}
}  // namespace

TDvxPDFLibPlatformServices* TDvxPDFLibPlatformServices::Current() {
  RegistryHolder& h = Holder();
  // Once finalised, the registry is never rebuilt: later callers get nullptr and must check for
  // it.
  if (h.finalized) return nullptr;
  if (!h.instance) h.instance.reset(new TDvxPDFLibPlatformServices());
  return h.instance.get();
}

void TDvxPDFLibPlatformServices::Finalize() {
  RegistryHolder& h = Holder();
  h.instance.reset();
  h.finalized = true;
}

const TDvxPDFLibPlatformServices::Entry* TDvxPDFLibPlatformServices::Find(std::string_view iid) const {
  for (const Entry& e : FServicesList)
    if (e.GUID == iid) return &e;
  return nullptr;
}

void TDvxPDFLibPlatformServices::AddPlatformService(std::string_view iid, std::shared_ptr<IInterface> service) {
  // An id that is already taken, a null service, or a service whose SupportsInterface(iid) is
  // false is ignored without an error, so each id appears at most once in the list.
  if (Find(iid) || !service || !service->SupportsInterface(iid)) return;
  FServicesList.push_back({std::string(iid), std::move(service)});
}

void TDvxPDFLibPlatformServices::RemovePlatformService(std::string_view iid) {
  for (auto it = FServicesList.rbegin(); it != FServicesList.rend(); ++it)
    if (it->GUID == iid) {
      // std::next(it).base() is the forward iterator to the element that the reverse iterator
      // points at; erasing it removes the single entry for the id.
      FServicesList.erase(std::next(it).base());
      return;
    }
}

std::shared_ptr<IInterface> TDvxPDFLibPlatformServices::GetPlatformService(std::string_view iid) const {
  std::shared_ptr<IInterface> s;
  SupportsPlatformService(iid, s);
  return s;
}

bool TDvxPDFLibPlatformServices::SupportsPlatformService(std::string_view iid,
                                                         std::shared_ptr<IInterface>& service) const {
  service.reset();
  const Entry* e = Find(iid);
  // The out parameter was cleared above, so a false result leaves it empty. The stored service is
  // asked again here, so this overload can return false where the one-argument overload, which
  // checks only presence, returns true.
  if (!e || !e->Interface->SupportsInterface(iid)) return false;
  service = e->Interface;
  return true;
}

bool TDvxPDFLibPlatformServices::SupportsPlatformService(std::string_view iid) const { return Find(iid) != nullptr; }

void RegisterModuleService(std::string_view iid, std::shared_ptr<IInterface>& holder,
                           const std::function<std::shared_ptr<IInterface>()>& make) {
  TDvxPDFLibPlatformServices* registry = TDvxPDFLibPlatformServices::Current();
  // make() runs only while the registry exists and the id is free, so an existing registration is
  // kept and no second object is built.
  if (!registry || registry->SupportsPlatformService(iid)) return;
  holder = make();
  registry->AddPlatformService(iid, holder);
}

void UnRegisterModuleService(std::string_view iid, std::shared_ptr<IInterface>& holder) {
  if (TDvxPDFLibPlatformServices* registry = TDvxPDFLibPlatformServices::Current())
    registry->RemovePlatformService(iid);
  // The module's reference is dropped even after Finalize, when there is no registry left to
  // remove from.
  holder.reset();
}

// ---- font settings ----

void TDvxPDFGraphicsLibFont::Changed() {
  // No notification is sent while a BeginUpdate is pending or when no handler is set.
  if (FUpdateCount <= 0 && OnChanged) OnChanged(this);
}

void TDvxPDFGraphicsLibFont::EndUpdate() {
  --FUpdateCount;
  // Only the EndUpdate that brings the count back to zero notifies, so nested pairs notify once,
  // at the outermost end.
  if (FUpdateCount == 0) Changed();
}

void TDvxPDFGraphicsLibFont::Assign(const TDvxPDFGraphicsLibFont& s) {
  // OnChanged is not copied; the target keeps its own handler.
  if (&s == this) return;
  BeginUpdate();
  FName = s.FName;
  FSize = s.FSize;
  FColor = s.FColor;
  FStyle = s.FStyle;
  FFileName = s.FFileName;
  EndUpdate();
}

void TDvxPDFGraphicsLibFont::SetName(const plat::UString& v) {
  FName = v;
  Changed();
}
void TDvxPDFGraphicsLibFont::SetFileName(const plat::UString& v) {
  FFileName = v;
  Changed();
}
void TDvxPDFGraphicsLibFont::SetSize(float v) {
  // A size of 0 falls back to 12 and other sizes are floored, so 10.7 becomes 10.
  FSize = v == 0 ? 12.0f : std::floor(v);
  Changed();
}
void TDvxPDFGraphicsLibFont::SetSizeNoScale(float v) {
  FSize = v;
  Changed();
}
void TDvxPDFGraphicsLibFont::SetColor(TAlphaColor v) {
  FColor = v;
  Changed();
}
void TDvxPDFGraphicsLibFont::SetStyle(TFontStyles v) {
  FStyle = v;
  Changed();
}

// ---- drawing settings base ----

TDvxPDFGraphicsLibBase::TDvxPDFGraphicsLibBase()
    : FFont(std::make_unique<TDvxPDFGraphicsLibFont>()),
      FURLFont(std::make_unique<TDvxPDFGraphicsLibFont>()),
      FFill(std::make_unique<TDvxPDFGraphicsFill>(TDvxGraphicsFillKind::gfkSolid, 0xFFFFFFFF)),
      FStroke(std::make_unique<TDvxPDFGraphicsStroke>(TDvxGraphicsStrokeKind::gskSolid, 0xFFC0C0C0)) {
  // Font, fill and stroke changes reach the virtual hooks through these handlers. The link font
  // gets no handler, so its setters notify nobody.
  FFont->OnChanged = [this](const void*) { FontChanged(); };
  FURLFont->SetColor(0xFF0000FF);
  FURLFont->SetStyle(TFontStyle::fsUnderline);
  FFill->OnChanged = [this](const void*) { FillChanged(); };
  FStroke->OnChanged = [this](const void*) { StrokeChanged(); };
}

TDvxPDFGraphicsLibBase::~TDvxPDFGraphicsLibBase() {
  // The handlers capture this and call virtual hooks. They are cleared so that no change made
  // during destruction reaches those hooks.
  FFont->OnChanged = nullptr;
  FFill->OnChanged = nullptr;
  FStroke->OnChanged = nullptr;
}

// ---- dates ----

plat::UString ZeroPadInt(int64_t value, int width) {
  // Pads on the left with '0' up to the width and never truncates: (7, 2) gives "07", and (2019,
  // 2) stays "2019".
  plat::UString s = plat::IntToStr(value);
  while (static_cast<int>(s.size()) < width) s.insert(s.begin(), u'0');
  return s;
}

plat::UString FormatPDFDate(plat::TDateTime value) {
  plat::TDecodedDateTime d = plat::DecodeDateTime(value);
  // Each field is zero-padded to a fixed width, so a four-digit year always gives 15 characters,
  // the last being Z.
  return ZeroPadInt(d.Year, 4) + ZeroPadInt(d.Month, 2) + ZeroPadInt(d.Day, 2) + ZeroPadInt(d.Hour, 2) +
         ZeroPadInt(d.Minute, 2) + ZeroPadInt(d.Second, 2) + u"Z";
}

plat::UString FormatXMPDate(plat::TDateTime value) {
  plat::TDecodedDateTime d = plat::DecodeDateTime(value);
  return ZeroPadInt(d.Year, 4) + u"-" + ZeroPadInt(d.Month, 2) + u"-" + ZeroPadInt(d.Day, 2) + u"T" +
         ZeroPadInt(d.Hour, 2) + u":" + ZeroPadInt(d.Minute, 2) + u":" + ZeroPadInt(d.Second, 2) + u"Z";
}

plat::TDateTime NowUTC() {
  using namespace std::chrono;
  // Milliseconds since 1970 divided by 86400000 give days, so exactly one day after the epoch
  // yields 25570.0.
  int64_t ms = duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
  // 1970-01-01 is day 25569.
  return 25569.0 + static_cast<double>(ms) / 86400000.0;
}

int64_t GetMillisecondsOfDay() {
  int h, m, s, ms;
  // This reads local Now(), not UTC; 01:02:03.004 gives 3723004 milliseconds.
  plat::DecodeTime(plat::Now(), h, m, s, ms);
  return h * 3600000LL + m * 60000LL + s * 1000LL + ms;
}

}  // namespace pdf
