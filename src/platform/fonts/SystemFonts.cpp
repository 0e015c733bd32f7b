/*
 * Finds installed fonts through fontconfig and reads single faces through FreeType. Family lookups
 * go through InstalledFontFamilies, which is built once on first use. ResolveInstalledFamily maps
 * a requested name to an installed family and caches the answer under a mutex. LocateFontFace
 * resolves the family and then asks fontconfig for the best file and face index, which
 * TFontFace::Open passes to FreeType. Every FreeType face is created and freed under one shared
 * mutex, and a face opened from memory keeps its bytes alive for as long as the face.
 */
#include "platform/fonts/SystemFonts.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_TRUETYPE_TABLES_H
#include FT_TRUETYPE_TAGS_H

#include <algorithm>
#include <map>
#include <mutex>

#include "platform/rtl/Exception.h"
#include "platform/rtl/Stream.h"

namespace plat {

namespace {

// Loaded on the first call; C++ static initialisation runs it once even with several threads, and
// the configuration is never freed.
FcConfig* Config() {
  static FcConfig* config = FcInitLoadConfigAndFonts();
  return config;
}

struct PatternDeleter {
  void operator()(FcPattern* p) const { FcPatternDestroy(p); }
};
using PatternPtr = std::unique_ptr<FcPattern, PatternDeleter>;

// n picks the nth value of the object. An absent value gives an empty string, which callers take
// as the end of the list.
UString FcString(FcPattern* p, const char* object, int n = 0) {
  FcChar8* s = nullptr;
  if (FcPatternGetString(p, object, n, &s) != FcResultMatch || !s) return {};
  return FromUtf8(reinterpret_cast<const char*>(s));
}

// Only family, weight and slant are set; the substitution steps run by the callers fill in the
// rest.
PatternPtr FamilyPattern(UStringView family, bool bold, bool italic) {
  PatternPtr p(FcPatternCreate());
  std::string f = ToUtf8(family);
  FcPatternAddString(p.get(), FC_FAMILY, reinterpret_cast<const FcChar8*>(f.c_str()));
  FcPatternAddInteger(p.get(), FC_WEIGHT, bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
  FcPatternAddInteger(p.get(), FC_SLANT, italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
  return p;
}

// FreeType wants faces of one library created and freed one at a time.
std::mutex& FreeTypeMutex() {
  static std::mutex mutex;
  return mutex;
}

// If FT_Init_FreeType fails, the exception leaves the static uninitialised, so the next call tries
// again.
FT_Library FreeType() {
  static FT_Library library = [] {
    FT_Library lib = nullptr;
    if (FT_Init_FreeType(&lib) != 0) throw Exception("FreeType could not be initialised");
    return lib;
  }();
  return library;
}

}  // namespace

// A face that lists several family names adds each one. Sorting and then std::unique removes only
// exact duplicates. The list is built once, so fonts installed later are not seen.
const std::vector<UString>& InstalledFontFamilies() {
  static const std::vector<UString> families = [] {
    std::vector<UString> result;
    PatternPtr pattern(FcPatternCreate());
    FcObjectSet* os = FcObjectSetBuild(FC_FAMILY, nullptr);
    FcFontSet* set = FcFontList(Config(), pattern.get(), os);
    FcObjectSetDestroy(os);
    // FcFontList can return null, and then the list stays empty.
    for (int i = 0; set && i < set->nfont; ++i)
      for (int n = 0;; ++n) {
        UString family = FcString(set->fonts[i], FC_FAMILY, n);
        if (family.empty()) break;
        result.push_back(family);
      }
    if (set) FcFontSetDestroy(set);
    std::sort(result.begin(), result.end());
    result.erase(std::unique(result.begin(), result.end()), result.end());
    return result;
  }();
  return families;
}

// The match ignores letter case, by a linear scan of the list.
bool IsFontFamilyInstalled(UStringView family) {
  const auto& all = InstalledFontFamilies();
  return std::any_of(all.begin(), all.end(), [&](const UString& f) { return SameText(f, family); });
}

namespace {
UString ResolveUncached(UStringView name);
}  // namespace

// The cache key is the name exactly as given, and empty answers are cached too. std::less<> lets
// find take the view without building a UString. The lock is held while ResolveUncached runs, so
// concurrent first lookups wait for each other.
UString ResolveInstalledFamily(UStringView name) {
  if (name.empty()) return {};
  // Callers ask for the same few faces again and again: remember the answers.
  static std::mutex mutex;
  static std::map<UString, UString, std::less<>> cache;
  std::lock_guard<std::mutex> lock(mutex);
  auto it = cache.find(name);
  if (it != cache.end()) return it->second;
  UString result = ResolveUncached(name);
  cache.emplace(UString(name), result);
  return result;
}

namespace {
// Returns the installed spelling of the name. For example, "arial" with no Arial installed falls
// through to fontconfig's substitutes, and the first installed one among them is returned.
UString ResolveUncached(UStringView name) {
  for (const UString& f : InstalledFontFamilies())
    if (SameText(f, name)) return f;
  // Families that fontconfig's configuration puts in the name's place with a
  // strong or "same" binding (metric aliases); weak ones are generic defaults.
  PatternPtr p = FamilyPattern(name, false, false);
  FcConfigSubstitute(Config(), p.get(), FcMatchPattern);
  for (int n = 0;; ++n) {
    FcValue value;
    FcValueBinding binding;
    // The family values are walked in the order the substitution rules put them.
    if (FcPatternGetWithBinding(p.get(), FC_FAMILY, n, &value, &binding) != FcResultMatch) break;
    if (binding == FcValueBindingWeak) break;
    // A non-string value is skipped, but the walk goes on.
    if (value.type != FcTypeString) continue;
    UString family = FromUtf8(reinterpret_cast<const char*>(value.u.s));
    for (const UString& f : InstalledFontFamilies())
      if (SameText(f, family)) return f;
  }
  return {};
}
}  // namespace

// With a preferred family, fontconfig sorts faces close to that family first. FcFontSort without
// trimming lists all faces, and the loop stops at the first acceptable one. An empty chars gives
// an empty set, which is a subset of every face, so the first face with a charset and an accepted
// format wins.
UString FindFamilyCovering(const std::u32string& chars, UStringView preferredFamily) {
  FcCharSet* cs = FcCharSetCreate();
  for (char32_t c : chars) FcCharSetAddChar(cs, c);
  PatternPtr p(FcPatternCreate());
  if (!preferredFamily.empty()) {
    std::string f = ToUtf8(preferredFamily);
    FcPatternAddString(p.get(), FC_FAMILY, reinterpret_cast<const FcChar8*>(f.c_str()));
  }
  FcPatternAddCharSet(p.get(), FC_CHARSET, cs);
  FcConfigSubstitute(Config(), p.get(), FcMatchPattern);
  FcDefaultSubstitute(p.get());
  FcResult result;
  FcFontSet* set = FcFontSort(Config(), p.get(), FcFalse, nullptr, &result);
  UString found;
  for (int i = 0; set && i < set->nfont && found.empty(); ++i) {
    FcCharSet* faceSet = nullptr;
    if (FcPatternGetCharSet(set->fonts[i], FC_CHARSET, 0, &faceSet) != FcResultMatch) continue;
    // Only outline faces of TrueType or OpenType files can be embedded.
    FcChar8* format = nullptr;
    // A face that reports no format is not excluded; only a reported format other than "TrueType"
    // skips it.
    if (FcPatternGetString(set->fonts[i], FC_FONTFORMAT, 0, &format) == FcResultMatch &&
        std::string(reinterpret_cast<char*>(format)) != "TrueType")
      continue;
    if (FcCharSetIsSubset(cs, faceSet)) found = FcString(set->fonts[i], FC_FAMILY);
  }
  if (set) FcFontSetDestroy(set);
  FcCharSetDestroy(cs);
  return found;
}

// Resolving first makes an aliased name find its installed substitute. When the exact weight or
// slant is missing, fontconfig's best match within the family is returned.
std::optional<TFontFaceLocation> LocateFontFace(UStringView family, bool bold, bool italic) {
  UString installed = ResolveInstalledFamily(family);
  if (installed.empty()) return std::nullopt;
  PatternPtr p = FamilyPattern(installed, bold, italic);
  FcConfigSubstitute(Config(), p.get(), FcMatchPattern);
  FcDefaultSubstitute(p.get());
  FcResult result;
  PatternPtr match(FcFontMatch(Config(), p.get(), &result));
  if (!match) return std::nullopt;
  FcChar8* file = nullptr;
  int index = 0;
  if (FcPatternGetString(match.get(), FC_FILE, 0, &file) != FcResultMatch) return std::nullopt;
  // The result is ignored; without an index the face index stays 0.
  FcPatternGetInteger(match.get(), FC_INDEX, 0, &index);
  return TFontFaceLocation{std::filesystem::path(reinterpret_cast<const char*>(file)), index};
}

// ---- faces ----

struct TFontFace::Impl {
  FT_Face face = nullptr;
  // The optional is filled before FreeType gets a pointer into it and is never replaced, so the
  // pointer stays valid for the face's life.
  std::optional<TBytes> memory;  // the bytes of a face opened from memory; FreeType reads them in place
  ~Impl() {
    if (!face) return;
    std::lock_guard<std::mutex> lock(FreeTypeMutex());
    FT_Done_Face(face);
  }
};

// Locals are destroyed in reverse order, so on a throw the lock is released before f is destroyed.
// Impl's destructor then takes the same mutex without deadlock.
std::unique_ptr<TFontFace> TFontFace::Open(const TFontFaceLocation& location) {
  std::unique_ptr<TFontFace> f(new TFontFace());
  f->impl_ = std::make_unique<Impl>();
  f->location_ = location;
  std::lock_guard<std::mutex> lock(FreeTypeMutex());
  if (FT_New_Face(FreeType(), location.File.c_str(), location.Index, &f->impl_->face) != 0)
    throw EFOpenError("Cannot open font file \"" + location.File.string() + "\"");
  return f;
}

std::unique_ptr<TFontFace> TFontFace::OpenMemory(TBytes bytes, int index) {
  std::unique_ptr<TFontFace> f(new TFontFace());
  f->impl_ = std::make_unique<Impl>();
  f->location_ = TFontFaceLocation{{}, index};
  const TBytes& data = f->impl_->memory.emplace(std::move(bytes));
  std::lock_guard<std::mutex> lock(FreeTypeMutex());
  // Empty bytes are refused before FreeType sees them.
  if (data.empty() || FT_New_Memory_Face(FreeType(), data.data(), static_cast<FT_Long>(data.size()), index,
                                         &f->impl_->face) != 0)
    throw EFOpenError("The font bytes are not a font");
  return f;
}

TFontFace::~TFontFace() = default;

UString TFontFace::FamilyName() const {
  const char* name = impl_->face->family_name;
  return name ? FromUtf8(name) : UString();
}

// A null buffer makes FT_Load_Sfnt_Table only report the length, so nothing is copied.
bool TFontFace::HasTable(std::string_view tag) const {
  FT_ULong length = 0;
  FT_ULong t = FT_MAKE_TAG(tag[0], tag[1], tag[2], tag[3]);
  return FT_Load_Sfnt_Table(impl_->face, t, 0, nullptr, &length) == 0 && length > 0;
}

TBytes TFontFace::Table(std::string_view tag) const {
  if (tag.size() != 4) return {};
  FT_ULong length = 0;
  FT_ULong t = FT_MAKE_TAG(tag[0], tag[1], tag[2], tag[3]);
  // The first call gets the size and the second fills the buffer. A tag of any length other than
  // four gives an empty result.
  if (FT_Load_Sfnt_Table(impl_->face, t, 0, nullptr, &length) != 0 || length == 0) return {};
  TBytes data(length);
  if (FT_Load_Sfnt_Table(impl_->face, t, 0, data.data(), &length) != 0) return {};
  return data;
}

// The values are in font units. CapHeight falls back to Ascent when OS/2 is older than version 2
// or absent. The post italic angle is 16.16 fixed point, e.g. -786432 / 65536 = -12 degrees.
TFontFaceMetrics TFontFace::Metrics() const {
  FT_Face f = impl_->face;
  TFontFaceMetrics m;
  m.UnitsPerEm = f->units_per_EM;
  m.Ascent = f->ascender;
  m.Descent = f->descender;
  m.BoxLeft = static_cast<int>(f->bbox.xMin);
  m.BoxBottom = static_cast<int>(f->bbox.yMin);
  m.BoxRight = static_cast<int>(f->bbox.xMax);
  m.BoxTop = static_cast<int>(f->bbox.yMax);
  m.FixedPitch = FT_IS_FIXED_WIDTH(f);
  m.TrueType = HasTable("glyf");
  if (auto* os2 = static_cast<TT_OS2*>(FT_Get_Sfnt_Table(f, FT_SFNT_OS2))) {
    m.CapHeight = os2->version >= 2 ? os2->sCapHeight : 0;
    if (os2->sTypoAscender != 0 && m.Ascent == 0) m.Ascent = os2->sTypoAscender;
  }
  if (m.CapHeight == 0) m.CapHeight = m.Ascent;
  if (auto* post = static_cast<TT_Postscript*>(FT_Get_Sfnt_Table(f, FT_SFNT_POST)))
    m.ItalicAngle = static_cast<double>(post->italicAngle) / 65536.0;
  return m;
}

TBytes TFontFace::FileBytes() const {
  // For a face opened from a file, the file is read again on every call.
  return impl_->memory ? *impl_->memory : ReadFileBytes(location_.File);
}

// An index above 0 counts as a collection even when FreeType reports only one face.
bool TFontFace::IsCollection() const { return impl_->face->num_faces > 1 || location_.Index > 0; }

// Characters the face does not map give glyph 0.
uint32_t TFontFace::GlyphIndex(char32_t c) const { return FT_Get_Char_Index(impl_->face, c); }

}  // namespace plat
