#pragma once
// Components that load and save an editor's document as RTF or HTML files
// and streams. They link to an editor they do not own; the link is cleared
// when that editor is destroyed.
#include <filesystem>
#include <functional>
#include <optional>

#include "platform/rtl/Stream.h"
#include "platform/rtl/UString.h"
#include "richedit/DvxRichEditorBase.h"

namespace richedit {

class TDvxRichEditorIO : public IEditorFreeNotification {
 public:
  TDvxRichEditorIO() = default;
  virtual ~TDvxRichEditorIO();
  TDvxRichEditorIO(const TDvxRichEditorIO&) = delete;
  TDvxRichEditorIO& operator=(const TDvxRichEditorIO&) = delete;

  TDvxRichEditorBase* RichEditor() const { return editor_; }
  void SetRichEditor(TDvxRichEditorBase* editor);
  virtual void Save(plat::TStream& stream) = 0;

 protected:
  void EditorRemoved(TDvxRichEditorBase* editor) override;
  TDvxRichEditorBase* editor_ = nullptr;
};

class TDvxRichEditorRTFIO : public TDvxRichEditorIO {
 public:
  void Save(plat::TStream& stream) override;
  void Save(const std::filesystem::path& fileName);
  // Inserts the file's RTF at the caret; throws "No richeditor assigned"
  // without an editor.
  void Load(const std::filesystem::path& fileName);
};

// (Sender, ImageName) of a picture the HTML reader cannot load.
using TImageNotFoundEvent = std::function<void(TDvxRichEditorIO& sender, const UString& imageName)>;

class TDvxRichEditorHTMLIO : public TDvxRichEditorIO {
 public:
  TDvxRichEditorHTMLIO() = default;
  // Unhooks the editor's picture event when it still points here.
  ~TDvxRichEditorHTMLIO() override;
  void Save(plat::TStream& stream) override;
  // Pictures go to imgPath (the HTML file's folder when empty) as
  // "<file's base name>_image<n>.PNG".
  void Save(const std::filesystem::path& fileName, const std::filesystem::path& imgPath = {});
  // Replaces the document with the page (nothing for an empty one). Without
  // an encoding: a byte-order mark, else UTF-8 when the bytes are valid
  // UTF-8, else Windows-1252. Pictures load only from the file's folder;
  // a page read from a stream loads none.
  void Load(const std::filesystem::path& fileName, std::optional<TTextEncoding> encoding = std::nullopt);
  void Load(plat::TStream& stream, std::optional<TTextEncoding> encoding = std::nullopt);
  TImageNotFoundEvent OnImageNotFound;

 private:
  void LoadText(UStringView html, const std::filesystem::path& pictureFolder);
  TDvxRichEditorBase* hooked_ = nullptr;
};

// HTML bytes as text: a byte-order mark (UTF-8, UTF-16 either order) names
// the encoding; without one, valid UTF-8 is UTF-8 and anything else is
// Windows-1252.
UString DecodeHTMLBytes(std::string_view bytes, std::optional<TTextEncoding> encoding = std::nullopt);

}  // namespace richedit
