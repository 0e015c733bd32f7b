#pragma once
// Ready-made tool bars for the editor control on QToolBar: the format bar
// (font, style, alignment, colours, picture, link, bullets, numbering,
// indent) and the edit bar (open, save, clipboard, undo). A bar linked to an
// editor registers with it and is refreshed on every selection change.
//
// Every button runs its event when one is assigned and nothing else;
// otherwise its default action (the virtual of the same purpose) runs. File
// choosers and the link prompt go through a dialog service: the one set with
// SetDialogs, else the application's.
#include <cstdint>
#include <functional>
#include <vector>

#include <QPointer>
#include <QToolBar>
#include <QToolButton>

#include "platform/graphics/AlphaColor.h"
#include "platform/rtl/UString.h"
#include "richedit/DvxRichEditor.h"

class QComboBox;

namespace plat {
class IDialogService;
}

namespace richedit {

using TToolBarNotifyEvent = std::function<void()>;

// Resource name of a tool bar icon; the large size adds "LARGE".
QIcon ToolBarIcon(const char* name);

// A button that holds a colour: a click applies it, its drop-down offers
// the standard colours, and choosing one closes the drop-down, takes the
// colour and applies it.
class TDvxColorPicker : public QToolButton {
 public:
  explicit TDvxColorPicker(QWidget* parent = nullptr);
  plat::TAlphaColor Color() const { return color_; }
  // Shows a colour without applying it.
  void SetColor(plat::TAlphaColor color);
  // A choice from the drop-down (index into Colors()).
  void Choose(int index);
  static const std::vector<plat::TAlphaColor>& Colors();
  // With changes blocked a choice leaves the drop-down open.
  bool BlockChanges = false;
  std::function<void()> OnApply;

 private:
  plat::TAlphaColor color_ = 0xFF000000u;
};

// A button with a drop-down of bitmaps: a click applies the selected item,
// choosing an item closes the drop-down, selects it and applies it.
class TDvxBitmapPicker : public QToolButton {
 public:
  explicit TDvxBitmapPicker(QWidget* parent = nullptr);
  void AddItem(const char* iconName, const QString& caption);
  int ItemIndex() const { return itemIndex_; }
  void SetItemIndex(int index) { itemIndex_ = index; }
  int Count() const;
  void Choose(int index);
  std::function<void()> OnApply;

 private:
  int itemIndex_ = -1;
};

class TDvxRichEditorToolBar : public QToolBar, public IDvxRichEditorToolBar, public IEditorFreeNotification {
 public:
  ~TDvxRichEditorToolBar() override;
  inline static const plat::UString Version = u"1.0.0.4";

  TDvxRichEditor* RichEditor() const { return editor_; }
  // Links the bar to an editor (or none) and refreshes it.
  virtual void SetRichEditor(TDvxRichEditor* editor);
  // Refreshes the buttons from the editor.
  void UpdateState() override = 0;

  // The dialog service of the bar's dialogs; null goes back to the
  // application's (a Qt one without a plat::TApplication).
  void SetDialogs(plat::IDialogService* dialogs) { dialogs_ = dialogs; }
  plat::IDialogService& Dialogs() const;

 protected:
  // A registered bar is refreshed by its editor; an unregistered one only
  // keeps the reference.
  explicit TDvxRichEditorToolBar(QWidget* parent, bool registered = true);
  // Adds a button with its icon pair and caption; a click runs onClick,
  // whose exception is shown as an error message.
  QAction* AddButton(const char* iconName, const QString& caption, std::function<void()> onClick);
  void AddSeparator();
  // Runs an event when assigned, else the default action.
  void Click(const TToolBarNotifyEvent& event, const std::function<void()>& defaultAction);
  // Shows the message of what the handler throws.
  void Guarded(const std::function<void()>& handler);
  void EditorRemoved(TDvxRichEditorBase* editor) override;
  // The editor's change notification (modification counter and OnChange).
  static void NotifyChange(TDvxRichEditor& editor);
  // An icon shown by the bar (on a button of its own or on the entries of
  // a picker's drop-down): each of its colours that does not stand out from
  // the style's bar background is drawn lighter or darker until it does.
  void KeepIconReadable(QObject* target, const QIcon& icon);
  void changeEvent(QEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  // The icons as drawn for the bar's background.
  void AdaptIcon(QObject* target, const QIcon& icon);
  void AdaptIcons();
  void AdaptOverflowButton();
  // The overflow button's arrow: its colour on this bar, its size on the
  // button, and the button painted with it.
  QColor OverflowInk() const;
  static int OverflowArrowSize(const QToolButton& more);
  void PaintOverflowButton(QToolButton& more);
  // The bar's overflow menu (») lists the buttons the bar has no room for;
  // a picker that did not fit comes in as a submenu of its choices.
  void AddHiddenPickers(QMenu& menu);

  TDvxRichEditor* editor_ = nullptr;
  plat::IDialogService* dialogs_ = nullptr;
  bool registered_;
  std::vector<std::pair<QPointer<QObject>, QIcon>> icons_;
  QPointer<QMenu> overflowMenu_;
  std::vector<QPointer<QMenu>> pickerMenus_;
};

enum TDvxRichEditorFormatToolBarOption : uint32_t {
  ftoFontName = 1u << 0,
  ftoFontSize = 1u << 1,
  ftoBold = 1u << 2,
  ftoItalic = 1u << 3,
  ftoUnderline = 1u << 4,
  ftoStrikeout = 1u << 5,
  ftoAlignLeft = 1u << 6,
  ftoAlignCenter = 1u << 7,
  ftoAlignRight = 1u << 8,
  ftoTextColor = 1u << 9,
  ftoBackgroundColor = 1u << 10,
  ftoImage = 1u << 11,
  ftoHyperlink = 1u << 12,
  ftoBullets = 1u << 13,
  ftoNumbering = 1u << 14,
  ftoUnindent = 1u << 15,
  ftoIndent = 1u << 16,
};
using TDvxRichEditorFormatToolBarOptions = uint32_t;
inline constexpr TDvxRichEditorFormatToolBarOptions kAllFormatToolBarOptions = (1u << 17) - 1;

inline constexpr const char16_t* kPictureFilter =
    u"All (*.gif;*.png;*.jpg;*.jpeg;*.bmp;*.tif;*.tiff;*.ico;*.emf;*.wmf)|*.gif;*.png;*.jpg;*.jpeg;*.bmp;*.tif;*.tiff;"
    u"*.ico;*.emf;*.wmf|GIF Bitmap (*.gif)|*.gif|Portable Network Graphics (*.png)|*.png|JPEG Bitmap File (*.jpg)|*.jpg|"
    u"JPEG Bitmap File (*.jpeg)|*.jpeg|Bitmaps (*.bmp)|*.bmp|TIFF Bitmaps (*.tif)|*.tif|TIFF Bitmaps(*.tiff)|*.tiff|"
    u"Icons (*.ico)|*.ico|Enhanced Metafiles (*.emf)|*.emf|Metafiles (*.wmf)|*.wmf";

class TDvxRichEditorFormatToolBar : public TDvxRichEditorToolBar {
 public:
  explicit TDvxRichEditorFormatToolBar(QWidget* parent = nullptr);

  TDvxRichEditorFormatToolBarOptions Options() const { return options_; }
  void SetOptions(TDvxRichEditorFormatToolBarOptions options);
  void UpdateState() override;
  // Shows each control whose option is set.
  virtual void UpdateOptions();

  // Default actions.
  virtual void ApplyFontName();
  virtual void ApplyFontSize();
  virtual void ApplyBold();
  virtual void ApplyItalic();
  virtual void ApplyUnderline();
  virtual void ApplyStrikeout();
  virtual void AlignLeft();
  virtual void AlignCenter();
  virtual void AlignRight();
  virtual void ApplyTextColor();
  virtual void ApplyBackgroundColor();
  virtual void InsertBitmap();
  virtual void InsertHyperlink();
  virtual void ApplyBullets();
  virtual void ApplyNumbering();
  virtual void ApplyUnindent();
  virtual void ApplyIndent();

  // Events that replace the default actions.
  std::function<void(const plat::UString& fontName)> OnApplyFontName;
  std::function<void(int32_t fontSize)> OnApplyFontSize;
  TToolBarNotifyEvent OnApplyBold, OnApplyItalic, OnApplyUnderline, OnApplyStrikeout;
  TToolBarNotifyEvent OnAlignLeft, OnAlignCenter, OnAlignRight;
  std::function<void(plat::TAlphaColor color)> OnApplyTextColor, OnApplyBackgroundColor;
  TToolBarNotifyEvent OnInsertBitmap, OnInsertHyperlink;
  std::function<void(int32_t index)> OnApplyBullets;
  TToolBarNotifyEvent OnApplyNumbering, OnApplyUnindent, OnApplyIndent;

  // The controls, in bar order.
  QComboBox* FontNamePicker() const { return FFontNamePicker; }
  QComboBox* FontSizePicker() const { return FFontSizePicker; }
  QAction* Bold() const { return FBold; }
  QAction* Italic() const { return FItalic; }
  QAction* Underline() const { return FUnderline; }
  QAction* Strikeout() const { return FStrikeout; }
  QAction* AlignLeftButton() const { return FAlignLeft; }
  QAction* AlignCenterButton() const { return FAlignCenter; }
  QAction* AlignRightButton() const { return FAlignRight; }
  TDvxColorPicker* TextColorPicker() const { return FTextColorPicker; }
  TDvxColorPicker* BackgroundColorPicker() const { return FBackgroundColorPicker; }
  QAction* Image() const { return FImage; }
  QAction* Hyperlink() const { return FHyperlink; }
  TDvxBitmapPicker* BulletPicker() const { return FBitmapPicker; }
  QAction* Numbering() const { return FNumbering; }
  QAction* Unindent() const { return FUnindent; }
  QAction* Indent() const { return FIndent; }
  // The bar's action of a control (pickers included), by option.
  QAction* ControlAction(TDvxRichEditorFormatToolBarOption option) const;

 private:
  // Acts on the editor, then reports the change and refreshes.
  void Edit(const std::function<void(TDvxRichEditor&)>& action);
  void FontNameChosen();
  void FontSizeChosen();

  QComboBox* FFontNamePicker;
  QComboBox* FFontSizePicker;
  QAction *FBold, *FItalic, *FUnderline, *FStrikeout, *FAlignLeft, *FAlignCenter, *FAlignRight;
  TDvxColorPicker *FTextColorPicker, *FBackgroundColorPicker;
  QAction *FImage, *FHyperlink;
  TDvxBitmapPicker* FBitmapPicker;
  QAction *FNumbering, *FUnindent, *FIndent;
  std::vector<std::pair<TDvxRichEditorFormatToolBarOption, QAction*>> controls_;
  TDvxRichEditorFormatToolBarOptions options_ = kAllFormatToolBarOptions;
};

enum TDvxRichEditorEditToolBarOption : uint32_t {
  etoOpenFile = 1u << 0,
  etoSaveFile = 1u << 1,
  etoCut = 1u << 2,
  etoCopy = 1u << 3,
  etoPaste = 1u << 4,
  etoUndo = 1u << 5,
  etoRedo = 1u << 6,
};
using TDvxRichEditorEditToolBarOptions = uint32_t;
inline constexpr TDvxRichEditorEditToolBarOptions kAllEditToolBarOptions = (1u << 7) - 1;

inline constexpr const char16_t* kOpenFilter = u"Text files|*.txt|RTE files|*.rte|RTF files|*.rtf|All files|*.*";
inline constexpr const char16_t* kSaveFilter = u"Text files|*.txt|RTE files|*.rte|HTML files|*.htm|Rich text|*.rtf";

// The formats the edit bar saves in, in the order of its save filter.
enum class TToolBarSaveFormat { sfText = 1, sfNative, sfHTML, sfRTF };

class TDvxRichEditorEditToolBar : public TDvxRichEditorToolBar {
 public:
  explicit TDvxRichEditorEditToolBar(QWidget* parent = nullptr);

  TDvxRichEditorEditToolBarOptions Options() const { return options_; }
  void SetOptions(TDvxRichEditorEditToolBarOptions options);
  void UpdateState() override;
  virtual void UpdateOptions();

  // Default actions.
  virtual void OpenFile();
  virtual void SaveFile();
  virtual void Cut();
  virtual void Copy();
  virtual void Paste();
  virtual void Undo();
  virtual void Redo();

  // Loads a file into the linked editor by its extension: .TXT as plain
  // text, .RTF and .HTM/.HTML through the IO components, anything else as
  // the native stream. The file is read into a scratch document first, so
  // a load that fails leaves the editor as it was.
  void LoadFile(const std::filesystem::path& fileName);
  // Saves the linked editor's document as the open and save buttons do; the
  // file name gets the format's extension when it has none. Returns the
  // name written.
  std::filesystem::path SaveFileAs(std::filesystem::path fileName, int filterIndex);

  TToolBarNotifyEvent OnOpenFile, OnSaveFile, OnCut, OnCopy, OnPaste, OnUndo, OnRedo;

  QAction* Open() const { return FOpen; }
  QAction* Save() const { return FSave; }
  QAction* CutButton() const { return FCut; }
  QAction* CopyButton() const { return FCopy; }
  QAction* PasteButton() const { return FPaste; }
  QAction* UndoButton() const { return FUndo; }
  QAction* RedoButton() const { return FRedo; }

 private:
  void Act(const std::function<void(TDvxRichEditor&)>& action);
  QAction *FOpen, *FSave, *FCut, *FCopy, *FPaste, *FUndo, *FRedo;
  TDvxRichEditorEditToolBarOptions options_ = kAllEditToolBarOptions;
};

}  // namespace richedit
