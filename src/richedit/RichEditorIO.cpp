/*
 * Turns file and stream bytes into text for a linked editor, and turns the editor's RTF or HTML
 * into files and streams. The base class keeps the editor link and registers for free
 * notification, so the pointer is cleared when the editor goes. Every save does nothing without an
 * editor, while file loads throw. HTML bytes go through DecodeHTMLBytes, and then LoadText clears
 * the editor and routes its missing-picture callback to this component's event.
 */
#include "richedit/RichEditorIO.h"

#include "platform/rtl/Exception.h"

namespace richedit {

namespace {

constexpr char kNoHtmlEditor[] = "No rich editor assigned";
constexpr char kNoRtfEditor[] = "No richeditor assigned";

// Strict UTF-8 check. Lead bytes 80–C1 and F5–FF are refused, and each continuation byte must be
// 10xxxxxx. The decoded value must not be overlong (below min), above U+10FFFF or a surrogate.
// Example: E0 80 80 decodes to 0, which is below 0x800, so it fails.
bool IsValidUtf8(std::string_view s) {
  size_t i = 0;
  while (i < s.size()) {
    const auto b = static_cast<uint8_t>(s[i]);
    size_t len = 0;
    uint32_t cp = 0, min = 0;
    if (b < 0x80) {
      ++i;
      continue;
    } else if (b >= 0xC2 && b <= 0xDF) {
      len = 2, cp = b & 0x1F, min = 0x80;
    } else if (b >= 0xE0 && b <= 0xEF) {
      len = 3, cp = b & 0x0F, min = 0x800;
    } else if (b >= 0xF0 && b <= 0xF4) {
      len = 4, cp = b & 0x07, min = 0x10000;
    } else {
      return false;
    }
    // A sequence cut off by the end of the data is invalid and is not read past.
    if (i + len > s.size()) return false;
    for (size_t k = 1; k < len; ++k) {
      const auto c = static_cast<uint8_t>(s[i + k]);
      if ((c & 0xC0) != 0x80) return false;
      cp = (cp << 6) | (c & 0x3F);
    }
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
    i += len;
  }
  return true;
}

// Pairs bytes into code units in the given order. An odd trailing byte is dropped.
UString FromUtf16(std::string_view s, bool bigEndian) {
  UString out;
  out.reserve(s.size() / 2);
  for (size_t i = 0; i + 1 < s.size(); i += 2) {
    const auto a = static_cast<uint8_t>(s[i]), b = static_cast<uint8_t>(s[i + 1]);
    out += static_cast<char16_t>(bigEndian ? (a << 8 | b) : (b << 8 | a));
  }
  return out;
}

std::string AsString(const plat::TBytes& b) { return std::string(b.begin(), b.end()); }

}  // namespace

// A byte-order mark wins over the encoding argument. After that comes the explicit encoding, and
// without one the UTF-8 check picks UTF-8 or ANSI. Example: FF FE 41 00 gives "A" even when
// encoding is UTF8.
UString DecodeHTMLBytes(std::string_view bytes, std::optional<TTextEncoding> encoding) {
  if (bytes.starts_with("\xEF\xBB\xBF")) return plat::FromUtf8(bytes.substr(3));
  if (bytes.starts_with("\xFF\xFE")) return FromUtf16(bytes.substr(2), false);
  if (bytes.starts_with("\xFE\xFF")) return FromUtf16(bytes.substr(2), true);
  if (encoding == TTextEncoding::UTF16LE) return FromUtf16(bytes, false);
  if (encoding == TTextEncoding::UTF8) return plat::FromUtf8(bytes);
  if (encoding == TTextEncoding::Ansi) return plat::FromAnsi(bytes);
  return IsValidUtf8(bytes) ? plat::FromUtf8(bytes) : plat::FromAnsi(bytes);
}

// ---- the base

TDvxRichEditorIO::~TDvxRichEditorIO() {
  if (editor_) editor_->RemoveFreeNotification(this);
}

void TDvxRichEditorIO::SetRichEditor(TDvxRichEditorBase* editor) {
  if (editor_ == editor) return;
  // The old editor's registration is dropped first, so only the current editor notifies this
  // component.
  if (editor_) editor_->RemoveFreeNotification(this);
  editor_ = editor;
  if (editor_) editor_->AddFreeNotification(this);
}

void TDvxRichEditorIO::EditorRemoved(TDvxRichEditorBase* editor) {
  if (editor == editor_) editor_ = nullptr;
}

// ---- RTF

void TDvxRichEditorRTFIO::Save(plat::TStream& stream) {
  if (!editor_) return;
  editor_->ContentAsRTF();
  editor_->RTFEngine().SaveToStream(&stream);
}

void TDvxRichEditorRTFIO::Save(const std::filesystem::path& fileName) {
  if (!editor_) return;
  editor_->ContentAsRTF();
  editor_->RTFEngine().SaveToFile(fileName);
}

void TDvxRichEditorRTFIO::Load(const std::filesystem::path& fileName) {
  if (!editor_) throw plat::Exception(kNoRtfEditor);
  const std::string bytes = AsString(plat::ReadFileBytes(fileName));
  // The text goes to the reader as the file holds it: line ends between
  // words are no text of RTF, and a backslash that ends a line is a
  // paragraph mark (the reader reads both so; our writer ends list items
  // that way).
  UString rtf;
  // Only a file with a byte-order mark is decoded as Unicode; all other bytes are read as ANSI.
  if (bytes.starts_with("\xFF\xFE") || bytes.starts_with("\xFE\xFF") || bytes.starts_with("\xEF\xBB\xBF"))
    rtf = DecodeHTMLBytes(bytes);
  else
    rtf = plat::FromAnsi(bytes);
  // EndUpdate runs on both the normal and the exception path, so a failed insert never leaves the
  // editor inside an update.
  editor_->BeginUpdate();
  try {
    editor_->InsertAsRTF(rtf);
  } catch (...) {
    editor_->EndUpdate();
    throw;
  }
  editor_->EndUpdate();
}

// ---- HTML

TDvxRichEditorHTMLIO::~TDvxRichEditorHTMLIO() {
  // The hook captures this. It is cleared only if the editor that holds it is still the linked
  // one.
  if (hooked_ && hooked_ == editor_) editor_->OnImageNotFound = nullptr;
}

void TDvxRichEditorHTMLIO::Save(plat::TStream& stream) {
  if (!editor_) return;
  const std::string text = plat::ToAnsi(editor_->ContentAsHTML(u"")) + "\r\n";
  stream.WriteBuffer(text.data(), static_cast<int64_t>(text.size()));
}

void TDvxRichEditorHTMLIO::Save(const std::filesystem::path& fileName, const std::filesystem::path& imgPath) {
  if (!editor_) return;
  std::filesystem::path folder = imgPath;
  // Without an image folder, pictures go beside the HTML file, or to "." when the file name has no
  // folder.
  if (folder.empty()) {
    folder = fileName.parent_path();
    if (folder.empty()) folder = ".";
  }
  UString path = plat::FromUtf8(folder.string());
  // Example: folder "out" and file "page.html" give path "out/" and prefix "page_".
  if (!path.empty() && path.back() != u'/') path += u'/';
  const UString prefix = plat::FromUtf8(fileName.stem().string()) + u"_";
  // Every character above 127 is a reference, so the page is ASCII.
  const std::string text = plat::ToAnsi(editor_->ContentAsHTML(path, prefix)) + "\r\n";
  plat::WriteFileAtomically(fileName, text.data(), text.size());
}

void TDvxRichEditorHTMLIO::Load(const std::filesystem::path& fileName, std::optional<TTextEncoding> encoding) {
  if (!editor_) throw plat::Exception(kNoHtmlEditor);
  const std::string bytes = AsString(plat::ReadFileBytes(fileName));
  std::filesystem::path folder = std::filesystem::absolute(fileName).parent_path();
  LoadText(DecodeHTMLBytes(bytes, encoding), folder);
}

void TDvxRichEditorHTMLIO::Load(plat::TStream& stream, std::optional<TTextEncoding> encoding) {
  stream.SetPosition(0);
  const std::string bytes = AsString(stream.ReadBytes(0));
  LoadText(DecodeHTMLBytes(bytes, encoding), {});
}

void TDvxRichEditorHTMLIO::LoadText(UStringView html, const std::filesystem::path& pictureFolder) {
  // An empty page returns before the editor check, so it neither throws nor clears the document.
  if (html.empty()) return;
  if (!editor_) throw plat::Exception(kNoHtmlEditor);
  editor_->Clear();
  editor_->OnImageNotFound = [this](const UString& name) {
    if (OnImageNotFound) OnImageNotFound(*this, name);
  };
  // hooked_ records which editor holds the lambda, so that the destructor can unhook it.
  hooked_ = editor_;
  editor_->InsertHTMLText(html, nullptr, pictureFolder);
}

}  // namespace richedit
