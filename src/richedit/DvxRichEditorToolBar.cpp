/*
 * Builds the editor's tool bars on a shared base, together with the small colour and bitmap
 * pickers they hold. The base links a bar to one editor, registering with it when asked and
 * hearing of its removal. It runs every button's handler under Guarded, so a thrown error becomes
 * an error message. It recolours each icon it is told to keep readable whenever the bar's style or
 * palette changes. It also takes over the overflow button: it paints the button's arrow and, as
 * its menu opens, adds a submenu for each picker the bar had no room for. The format and edit bars
 * build their buttons through a local helper that calls the user's On handler when set and the
 * bar's own action otherwise. Those actions act on the editor and then refresh the bars from it.
 */
#include "richedit/DvxRichEditorToolBar.h"

#include <QComboBox>
#include <QEvent>
#include <QHash>
#include <QIcon>
#include <QImage>
#include <QMenu>
#include <QPixmap>
#include <QStyle>
#include <QStyleOption>
#include <QStylePainter>
#include <QWidgetAction>

#include <algorithm>
#include <vector>

#include "platform/fonts/SystemFonts.h"
#include "platform/graphics/ContrastRatio.h"
#include "platform/rtl/Exception.h"
#include "platform/ui/Application.h"
#include "platform/ui/QtDialogService.h"
#include "platform/ui/QtText.h"
#include "richedit/RichEditorIO.h"

namespace richedit {

namespace {

// Builds a resource path; e.g. name "DvxTOOLBARBOLD" with suffix "LARGE" gives
// ":/richedit/DvxTOOLBARBOLDLARGE.png".
QString Resource(const char* name, const char* suffix) {
  return QStringLiteral(":/richedit/") + QLatin1String(name) + QLatin1String(suffix) + QStringLiteral(".png");
}

// A 16 by 16 pixmap filled with the colour, used as the icon of a colour picker and of each of its
// menu entries.
QIcon Swatch(plat::TAlphaColor c) {
  QPixmap p(16, 16);
  p.fill(QColor::fromRgba(c));
  return QIcon(p);
}

// A button without focus is not given the keyboard focus by a click; an action with no widget yet
// is left as it is.
void NoFocus(QToolBar& bar, QAction* action) {
  if (QWidget* w = bar.widgetForAction(action)) w->setFocusPolicy(Qt::NoFocus);
}

// The contrast every colour of a tool bar icon keeps against the bar: the
// readable 3:1 for marks and strokes, with room for the edges of an icon
// drawn smaller than its picture and for the lighter or darker face of a
// pressed button.
constexpr double kReadableContrast = 3.6;

// The colour as near to c as reads on the background: c itself when it
// does, else c with its lightness moved away from the background's (hue
// and saturation kept) just far enough; when no lightness is enough, white
// or black, whichever stands out more. Alpha is kept.
QRgb ReadableColour(QRgb c, QRgb background) {
  // Contrast is judged on the colour made fully opaque, so a half-transparent pixel is judged by
  // its full colour.
  const QRgb opaque = c | 0xFF000000u;
  if (plat::ContrastRatio(opaque, background) >= kReadableContrast) return c;
  const double bg = plat::RelativeLuminance(background);
  const QColor original = QColor::fromRgb(opaque);
  float h, s, l;
  original.getHslF(&h, &s, &l);
  // Only lightness is searched: hue and saturation come from the original, and the colours this
  // makes are opaque.
  auto withLightness = [&](double v) { return QColor::fromHslF(h, s, static_cast<float>(v)).rgb(); };
  // Luminance grows with lightness at a fixed hue and saturation, so the
  // nearest lightness that reaches a luminance is found by halving.
  auto nearest = [&](double from, double to, auto&& enough) {
    // Each of the 24 steps halves the interval, keeping from on the failing side and to on the
    // passing side. The returned to therefore satisfies enough whenever the end it started at did.
    for (int i = 0; i < 24; ++i) {
      const double mid = (from + to) / 2;
      (enough(withLightness(mid)) ? to : from) = mid;
    }
    return to;
  };
  // The contrast ratio (L1 + 0.05) / (L2 + 0.05) is solved for the other luminance. E.g. on a
  // white bar (luminance 1), lighter is 3.73, out of reach, and darker is 1.05 / 3.6 - 0.05 ≈
  // 0.242. On a black bar, lighter is 0.13 and darker is negative.
  const double lighter = kReadableContrast * (bg + 0.05) - 0.05;  // luminance needed above the background
  const double darker = (bg + 0.05) / kReadableContrast - 0.05;   // and below it
  double best = -1;
  // Searched only when reachable: lightness 1 is white, whose luminance is 1.
  if (lighter <= 1)
    best = nearest(l, 1.0, [&](QRgb v) { return plat::RelativeLuminance(v) >= lighter; });
  if (darker >= 0) {
    const double down = nearest(l, 0.0, [&](QRgb v) { return plat::RelativeLuminance(v) <= darker; });
    // The smaller change of lightness wins; on a tie the lighter result is kept.
    if (best < 0 || l - down < best - l) best = down;
  }
  // With no reachable target, whichever of white or black contrasts more with the background is
  // used.
  QRgb out;
  if (best >= 0)
    out = withLightness(best);
  else
    out = plat::ContrastRatio(0xFFFFFFFFu, background) >= plat::ContrastRatio(0xFF000000u, background) ? 0xFFFFFFFFu
                                                                                                       : 0xFF000000u;
  // The chosen colour takes c's alpha back, so the soft edges of an icon keep their transparency.
  return (out & 0x00FFFFFFu) | (c & 0xFF000000u);
}

// The icon as it reads on the background: every colour of it (letters,
// digits, strokes and fills alike, each judged on its own) stands out from
// the background; colours that do already are kept.
QIcon ReadableIcon(const QIcon& icon, QRgb background) {
  QIcon out;
  bool changed = false;
  // Results are cached per distinct colour: an icon has many pixels but few colours.
  QHash<QRgb, QRgb> done;
  for (const QSize size : icon.availableSizes()) {
    // Each stored size is handled on its own; ARGB32 lets pixel and setPixel work on plain 32-bit
    // values.
    QImage image = icon.pixmap(size).toImage().convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < image.height(); ++y)
      for (int x = 0; x < image.width(); ++x) {
        const QRgb p = image.pixel(x, y);
        // Fully transparent pixels show the bar itself and are left alone.
        if (qAlpha(p) == 0) continue;
        auto found = done.constFind(p);
        if (found == done.constEnd()) found = done.insert(p, ReadableColour(p, background));
        if (*found != p) {
          image.setPixel(x, y, *found);
          changed = true;
        }
      }
    // One pixmap is added per size the source had, so the large and small variants both survive.
    out.addPixmap(QPixmap::fromImage(image));
  }
  // An icon with nothing to recolour is returned as given rather than rebuilt from pixmaps.
  return changed ? out : icon;
}

// The overflow arrow (» across, pointing down for a bar that stands) in a
// square of the size given: two chevrons, set pixel by pixel in the ink
// colour (no smoothing, so every pixel of them reads as the colour does),
// of strokes one pixel wide below 14 pixels and an eighth of the size (two
// at least) from there, each as tall as the square allows and half as deep.
QIcon OverflowArrow(const QColor& ink, Qt::Orientation orientation, int size) {
  QImage image(size, size, QImage::Format_ARGB32);
  image.fill(Qt::transparent);
  // E.g. size 16 gives stroke 2, depth min(5, 6) = 5, across 15, first 0 and top 2. The second
  // chevron then starts at 0 + 5 + 2 + 1 = 8, leaving one blank column between the two.
  const int stroke = size < 14 ? 1 : std::max(2, size / 8);
  const int depth = std::max(1, std::min((size - 2 * stroke - 1) / 2, (size - 3) / 2));
  const int across = 2 * (depth + stroke) + 1;
  const int first = std::max(0, (size - across) / 2), top = std::max(0, (size - 2 * depth - 1) / 2);
  const QRgb colour = ink.rgba();
  // Each row sits depth - |row - depth| pixels in from its chevron's left edge, so the rows reach
  // the tip at the middle row and come back; each row is stroke pixels wide.
  for (const int left : {first, first + depth + stroke + 1})
    for (int row = 0; row <= 2 * depth; ++row)
      for (int k = 0; k < stroke; ++k) {
        const int x = left + depth - std::abs(row - depth) + k, y = top + row;
        // Clips pixels that the minimum depth and offsets can push past the square at small sizes.
        if (x < 0 || x >= size || y < 0 || y >= size) continue;
        // A vertical bar gets the same picture mirrored across the diagonal, which turns » into a
        // downward arrow.
        if (orientation == Qt::Horizontal) image.setPixel(x, y, colour);
        else image.setPixel(y, x, colour);
      }
  return QIcon(QPixmap::fromImage(image));
}

UString UpperExtension(const std::filesystem::path& p) {
  // Only ASCII letters are upper-cased; e.g. "Page.Html" gives ".HTML", dot included, which is the
  // form the callers compare against.
  UString s = plat::FromUtf8(p.extension().string());
  for (char16_t& c : s)
    if (c >= u'a' && c <= u'z') c = static_cast<char16_t>(c - u'a' + u'A');
  return s;
}

}  // namespace

// Two resources at two sizes, the large one's name ending in LARGE; Qt picks the closer one for
// the size being drawn.
QIcon ToolBarIcon(const char* name) {
  QIcon icon;
  icon.addFile(Resource(name, ""), QSize(16, 16));
  icon.addFile(Resource(name, "LARGE"), QSize(32, 32));
  return icon;
}

// ------------------------------------------------------------ pickers

TDvxColorPicker::TDvxColorPicker(QWidget* parent) : QToolButton(parent) {
  // The button is split: its main part re-applies the current colour through clicked, and its
  // arrow opens the swatch menu.
  setPopupMode(QToolButton::MenuButtonPopup);
  setFocusPolicy(Qt::NoFocus);
  auto* menu = new QMenu(this);
  const auto& colors = Colors();
  // Each entry captures its index, and Choose looks the colour up again from the same list.
  for (size_t i = 0; i < colors.size(); ++i)
    menu->addAction(Swatch(colors[i]), QString(), [this, i] { Choose(static_cast<int>(i)); });
  setMenu(menu);
  connect(this, &QToolButton::clicked, this, [this] {
    if (OnApply) OnApply();
  });
  // Shows the starting colour's swatch as the button's icon.
  SetColor(color_);
}

const std::vector<plat::TAlphaColor>& TDvxColorPicker::Colors() {
  // A fixed list of 16 colours, built once on first use and shared by every picker.
  static const std::vector<plat::TAlphaColor> colors = {
      0xFF000000u, 0xFF808080u, 0xFFC0C0C0u, 0xFFFFFFFFu, 0xFF800000u, 0xFFFF0000u, 0xFF808000u, 0xFFFFFF00u,
      0xFF008000u, 0xFF00FF00u, 0xFF008080u, 0xFF00FFFFu, 0xFF000080u, 0xFF0000FFu, 0xFF800080u, 0xFFFF00FFu};
  return colors;
}

void TDvxColorPicker::SetColor(plat::TAlphaColor color) {
  color_ = color;
  setIcon(Swatch(color));
}

void TDvxColorPicker::Choose(int index) {
  const auto& colors = Colors();
  // Out-of-range indexes are ignored without any change.
  if (index < 0 || index >= static_cast<int>(colors.size())) return;
  // The menu is closed before the colour is applied, unless BlockChanges is set.
  if (!BlockChanges && menu()) menu()->hide();
  SetColor(colors[static_cast<size_t>(index)]);
  if (OnApply) OnApply();
}

TDvxBitmapPicker::TDvxBitmapPicker(QWidget* parent) : QToolButton(parent) {
  setPopupMode(QToolButton::MenuButtonPopup);
  setFocusPolicy(Qt::NoFocus);
  setMenu(new QMenu(this));
  connect(this, &QToolButton::clicked, this, [this] {
    if (OnApply) OnApply();
  });
}

// The new item's index is the count before it is added, so indexes follow the order of AddItem
// calls from 0.
void TDvxBitmapPicker::AddItem(const char* iconName, const QString& caption) {
  const int index = Count();
  menu()->addAction(ToolBarIcon(iconName), caption, [this, index] { Choose(index); });
  if (index == 0) {
    // The picker shows the first item's bitmap, which starts selected.
    setIcon(ToolBarIcon(iconName));
    itemIndex_ = 0;
  }
}

// Counts the menu's actions, so only items added to that menu count.
int TDvxBitmapPicker::Count() const { return static_cast<int>(menu()->actions().size()); }

// Records the chosen index, which OnApply reads back through ItemIndex, after closing the menu.
void TDvxBitmapPicker::Choose(int index) {
  if (index < 0 || index >= Count()) return;
  menu()->hide();
  itemIndex_ = index;
  if (OnApply) OnApply();
}

// ------------------------------------------------------------ base

TDvxRichEditorToolBar::TDvxRichEditorToolBar(QWidget* parent, bool registered)
    : QToolBar(parent), registered_(registered) {
  // The overflow button already exists once the bar is made; the filter lets the bar paint its
  // arrow and extend its menu.
  if (auto* more = findChild<QToolButton*>(QStringLiteral("qt_toolbar_ext_button"))) more->installEventFilter(this);
}

void TDvxRichEditorToolBar::KeepIconReadable(QObject* target, const QIcon& icon) {
  // The source icon is stored, not the recoloured one, so every later adaptation starts from the
  // original colours.
  icons_.emplace_back(target, icon);
  AdaptIcon(target, icon);
}

void TDvxRichEditorToolBar::AdaptIcon(QObject* target, const QIcon& icon) {
  // Recoloured against the bar's current background; only actions and buttons are handled, and
  // other targets are left unchanged.
  const QIcon shown = ReadableIcon(icon, palette().color(backgroundRole()).rgb());
  if (auto* action = qobject_cast<QAction*>(target)) action->setIcon(shown);
  else if (auto* button = qobject_cast<QAbstractButton*>(target)) button->setIcon(shown);
}

void TDvxRichEditorToolBar::AdaptIcons() {
  // Runs on every style or palette change; targets that test null are skipped.
  for (const auto& [target, icon] : icons_)
    if (target) AdaptIcon(target, icon);
  AdaptOverflowButton();
}

void TDvxRichEditorToolBar::AdaptOverflowButton() {
  // The overflow button (») takes the style's arrow, which the style draws
  // small, smoothed into half-tones and in a colour of its own palette; the
  // bar paints the button itself instead (see PaintOverflowButton).
  auto* more = findChild<QToolButton*>(QStringLiteral("qt_toolbar_ext_button"));
  // A bar without an overflow button has nothing to adapt.
  if (!more) return;
  more->setIcon(OverflowArrow(OverflowInk(), orientation(), OverflowArrowSize(*more)));
  more->update();
}

QColor TDvxRichEditorToolBar::OverflowInk() const {
  const QRgb background = palette().color(backgroundRole()).rgb();
  // The bar's text colour, made opaque, is moved until it reads on the bar's background.
  return QColor::fromRgb(ReadableColour(palette().color(foregroundRole()).rgb() | 0xFF000000u, background));
}

// E.g. a 12 by 24 button gives 10; the result always stays between 6 and 32.
int TDvxRichEditorToolBar::OverflowArrowSize(const QToolButton& more) {
  // The button is as narrow as the style makes it: the arrow takes its
  // width but for a pixel on each side.
  return std::clamp(std::min(more.width(), more.height()) - 2, 6, 32);
}

void TDvxRichEditorToolBar::PaintOverflowButton(QToolButton& more) {
  // The face and frame as the style draws them (hovered, pressed), without
  // the style's arrow; then the bar's own arrow, of solid strokes in the
  // bar's text colour made to read on the bar, at its size in pixels, so
  // that no scaling blurs it.
  QStylePainter painter(&more);
  QStyleOptionToolButton option;
  option.initFrom(&more);
  option.rect = more.rect();
  // Only the button part is drawn, with no menu arrow and no text, so the style paints just the
  // face and the frame.
  option.subControls = QStyle::SC_ToolButton;
  // A pressed button shows its part as active and sunken; otherwise it is drawn raised.
  option.activeSubControls = more.isDown() ? QStyle::SC_ToolButton : QStyle::SC_None;
  option.features = QStyleOptionToolButton::None;
  option.toolButtonStyle = Qt::ToolButtonIconOnly;
  if (more.autoRaise()) option.state |= QStyle::State_AutoRaise;
  option.state |= more.isDown() ? QStyle::State_Sunken : QStyle::State_Raised;
  painter.drawComplexControl(QStyle::CC_ToolButton, option);
  const int size = OverflowArrowSize(more);
  const QPixmap arrow = OverflowArrow(OverflowInk(), orientation(), size).pixmap(QSize(size, size));
  // Centred in the button; e.g. a 14-pixel-wide button with a 12-pixel arrow starts the arrow at x
  // 1.
  painter.drawPixmap((more.width() - size) / 2, (more.height() - size) / 2, arrow);
}

void TDvxRichEditorToolBar::changeEvent(QEvent* event) {
  QToolBar::changeEvent(event);
  // Icons are recoloured only after the base class has taken in the new style or palette.
  if (event->type() == QEvent::StyleChange || event->type() == QEvent::PaletteChange) AdaptIcons();
}

bool TDvxRichEditorToolBar::eventFilter(QObject* watched, QEvent* event) {
  // The overflow button makes its menu when the bar first runs short of
  // room; it is hooked before it can be opened.
  auto* more = qobject_cast<QToolButton*>(watched);
  const QEvent::Type type = event->type();
  // Its arrow is drawn for the bar as the bar is whenever it comes into
  // view: a change of style may have given it the style's own again.
  if (more && type == QEvent::Show) AdaptOverflowButton();
  // The name check limits the takeover to the overflow button; returning true stops the default
  // paint, which would draw the style's arrow over the bar's own.
  if (more && type == QEvent::Paint && more->objectName() == QLatin1String("qt_toolbar_ext_button")) {
    PaintOverflowButton(*more);
    return true;
  }
  // The menu may appear late, so every show, press or key press looks for it. Remembering it in
  // overflowMenu_ stops a second connection to the same menu.
  if (more && (type == QEvent::Show || type == QEvent::MouseButtonPress || type == QEvent::KeyPress)) {
    QMenu* menu = more->menu();
    if (menu && menu != overflowMenu_) {
      overflowMenu_ = menu;
      connect(menu, &QMenu::aboutToShow, this, [this, menu] { AddHiddenPickers(*menu); });
    }
  }
  return QToolBar::eventFilter(watched, event);
}

// Deleting through the QPointer gives null for a submenu that is already gone, and deleting null
// does nothing.
void TDvxRichEditorToolBar::AddHiddenPickers(QMenu& menu) {
  // The submenus of the last opening go; the menu's own entries are the
  // hidden buttons as the bar laid them out.
  for (const QPointer<QMenu>& old : pickerMenus_) delete old.data();
  pickerMenus_.clear();
  for (QAction* a : actions()) {
    // Only visible widget actions are considered, so a picker hidden by the bar's options is
    // skipped.
    if (!a->isVisible() || !qobject_cast<QWidgetAction*>(a)) continue;
    auto* picker = qobject_cast<QToolButton*>(widgetForAction(a));
    // A picker still shown in the bar is not overflowed, and one without a menu has no choices to
    // offer.
    if (!picker || picker->isVisibleTo(this) || !picker->menu()) continue;
    QMenu* choices = menu.addMenu(picker->icon(), a->text());
    // The picker's own actions are added, not copies, so choosing one runs the picker's Choose
    // just as it would from the picker.
    choices->addActions(picker->menu()->actions());
    // Kept so that the next opening removes this submenu.
    pickerMenus_.emplace_back(choices);
  }
}

TDvxRichEditorToolBar::~TDvxRichEditorToolBar() {
  // The free notification is always removed; the tool-bar registration is removed only when this
  // bar registered.
  if (editor_) {
    if (registered_) editor_->RemoveToolBar(this);
    editor_->RemoveFreeNotification(this);
  }
}

void TDvxRichEditorToolBar::SetRichEditor(TDvxRichEditor* editor) {
  // Moves both registrations from the old editor to the new one; the refresh below runs even when
  // the editor is unchanged.
  if (editor != editor_) {
    if (editor_) {
      if (registered_) editor_->RemoveToolBar(this);
      editor_->RemoveFreeNotification(this);
    }
    editor_ = editor;
    if (editor_) {
      if (registered_) editor_->AddToolBar(this);
      editor_->AddFreeNotification(this);
    }
  }
  UpdateState();
}

void TDvxRichEditorToolBar::EditorRemoved(TDvxRichEditorBase* editor) {
  // Clearing the pointer keeps later actions and the destructor from using an editor that has
  // gone.
  if (editor == editor_) editor_ = nullptr;
}

// An injected service comes first, then the running application's, then one Qt-based service
// shared by every bar.
plat::IDialogService& TDvxRichEditorToolBar::Dialogs() const {
  if (dialogs_) return *dialogs_;
  if (plat::TApplication* app = plat::TApplication::Instance()) return app->Dialogs();
  static plat::TQtDialogService fallback;
  return fallback;
}

// A plat::Exception is caught first and shown with its own Message(); any other std::exception
// shows its what() text, and other thrown types propagate.
void TDvxRichEditorToolBar::Guarded(const std::function<void()>& handler) {
  try {
    handler();
  } catch (const plat::Exception& e) {
    Dialogs().ShowMessage(e.Message(), plat::TMsgDlgType::mtError);
  } catch (const std::exception& e) {
    Dialogs().ShowMessage(plat::FromUtf8(e.what()), plat::TMsgDlgType::mtError);
  }
}

QAction* TDvxRichEditorToolBar::AddButton(const char* iconName, const QString& caption,
                                          std::function<void()> onClick) {
  const QIcon icon = ToolBarIcon(iconName);
  QAction* a = addAction(icon, caption);
  // The handler is moved into the slot and runs under Guarded each time the action triggers.
  connect(a, &QAction::triggered, this, [this, onClick = std::move(onClick)] { Guarded(onClick); });
  NoFocus(*this, a);
  // Registered so the icon is recoloured now and again on each later style or palette change.
  KeepIconReadable(a, icon);
  return a;
}

void TDvxRichEditorToolBar::AddSeparator() { addSeparator(); }

// A set event replaces the default action entirely, so the bar's own action does not run.
void TDvxRichEditorToolBar::Click(const TToolBarNotifyEvent& event, const std::function<void()>& defaultAction) {
  if (event) event();
  else defaultAction();
}

void TDvxRichEditorToolBar::NotifyChange(TDvxRichEditor& editor) {
  // DoChange is reached through the base class type.
  static_cast<TDvxRichEditorBase&>(editor).DoChange();
}

// ------------------------------------------------------------ format bar

TDvxRichEditorFormatToolBar::TDvxRichEditorFormatToolBar(QWidget* parent) : TDvxRichEditorToolBar(parent) {
  setWindowTitle(QStringLiteral("Format"));
  FFontNamePicker = new QComboBox(this);
  FFontNamePicker->setEditable(true);
  FFontNamePicker->setFocusPolicy(Qt::ClickFocus);
  for (const UString& family : plat::InstalledFontFamilies()) FFontNamePicker->addItem(plat::ToQString(family));
  // Starts on the first installed family, or on no item when none are found.
  FFontNamePicker->setCurrentIndex(FFontNamePicker->count() ? 0 : -1);
  // activated fires on the user's choice, not on the setEditText calls of UpdateState, so
  // refreshing the bar applies nothing.
  connect(FFontNamePicker, &QComboBox::activated, this, [this] { Guarded([this] { FontNameChosen(); }); });
  // Recorded with its option bit so that UpdateOptions and ControlAction can find it.
  controls_.emplace_back(ftoFontName, addWidget(FFontNamePicker));

  FFontSizePicker = new QComboBox(this);
  FFontSizePicker->setEditable(true);
  FFontSizePicker->setFocusPolicy(Qt::ClickFocus);
  // A fixed list of point sizes; any other size can be typed, since the box is editable.
  for (int size : {8, 9, 10, 11, 12, 14, 16, 18, 20, 22, 24, 26, 28, 36, 48, 72})
    FFontSizePicker->addItem(QString::number(size));
  FFontSizePicker->setCurrentIndex(0);
  connect(FFontSizePicker, &QComboBox::activated, this, [this] { Guarded([this] { FontSizeChosen(); }); });
  controls_.emplace_back(ftoFontSize, addWidget(FFontSizePicker));
  AddSeparator();

  // Member pointers are captured and read at click time, so an On handler assigned after
  // construction is used instead of the bar's own action.
  auto button = [this](TDvxRichEditorFormatToolBarOption option, const char* icon, const char* caption,
                       TToolBarNotifyEvent TDvxRichEditorFormatToolBar::*event,
                       void (TDvxRichEditorFormatToolBar::*action)(), bool checkable = false) {
    QAction* a = AddButton(icon, QString::fromLatin1(caption), [this, event, action] {
      Click(this->*event, [this, action] { (this->*action)(); });
    });
    // Checkable buttons mirror the selection's state, which UpdateState sets.
    a->setCheckable(checkable);
    controls_.emplace_back(option, a);
    return a;
  };
  using F = TDvxRichEditorFormatToolBar;
  FBold = button(ftoBold, "DvxTOOLBARBOLD", "Bold", &F::OnApplyBold, &F::ApplyBold, true);
  FItalic = button(ftoItalic, "DvxTOOLBARITALIC", "Italic", &F::OnApplyItalic, &F::ApplyItalic, true);
  FUnderline = button(ftoUnderline, "DvxTOOLBARUNDERLINE", "Underline", &F::OnApplyUnderline, &F::ApplyUnderline, true);
  FStrikeout = button(ftoStrikeout, "DvxTOOLBARSTRIKEOUT", "Strikeout", &F::OnApplyStrikeout, &F::ApplyStrikeout, true);
  AddSeparator();
  FAlignLeft = button(ftoAlignLeft, "DvxTOOLBARALIGNLEFT", "Align left", &F::OnAlignLeft, &F::AlignLeft, true);
  FAlignCenter = button(ftoAlignCenter, "DvxTOOLBARALIGNCENTER", "Align Center", &F::OnAlignCenter, &F::AlignCenter, true);
  FAlignRight = button(ftoAlignRight, "DvxTOOLBARALIGNRIGHT", "Align Right", &F::OnAlignRight, &F::AlignRight, true);
  AddSeparator();

  auto colorPicker = [this](TDvxRichEditorFormatToolBarOption option, const char* caption, plat::TAlphaColor start,
                            std::function<void(plat::TAlphaColor)> TDvxRichEditorFormatToolBar::*event,
                            void (TDvxRichEditorFormatToolBar::*action)()) {
    auto* picker = new TDvxColorPicker(this);
    picker->setText(QString::fromLatin1(caption));
    picker->setToolTip(QString::fromLatin1(caption));
    picker->SetColor(start);
    // Runs under Guarded: a set event receives the picker's colour, otherwise the bar's own action
    // reads that colour from the picker.
    picker->OnApply = [this, picker, event, action] {
      Guarded([&] {
        if (this->*event) (this->*event)(picker->Color());
        else (this->*action)();
      });
    };
    // The widget action's text names the picker in the overflow submenu that AddHiddenPickers
    // builds.
    QAction* a = addWidget(picker);
    a->setText(QString::fromLatin1(caption));
    controls_.emplace_back(option, a);
    return picker;
  };
  FTextColorPicker = colorPicker(ftoTextColor, "Text Color", 0xFF000000u, &F::OnApplyTextColor, &F::ApplyTextColor);
  FBackgroundColorPicker = colorPicker(ftoBackgroundColor, "Background Color", 0xFFFFFFFFu,
                                       &F::OnApplyBackgroundColor, &F::ApplyBackgroundColor);
  AddSeparator();

  FImage = button(ftoImage, "DvxTOOLBARIMAGE", "Insert Image", &F::OnInsertBitmap, &F::InsertBitmap);
  FHyperlink = button(ftoHyperlink, "DvxTOOLBARINTERNETLINK", "Insert hyperlink", &F::OnInsertHyperlink,
                      &F::InsertHyperlink);
  FBitmapPicker = new TDvxBitmapPicker(this);
  FBitmapPicker->setText(QStringLiteral("Change Bullet Type"));
  FBitmapPicker->setToolTip(QStringLiteral("Change Bullet Type"));
  FBitmapPicker->AddItem("DvxTOOLBARCIRCLE", QStringLiteral("Circle"));
  FBitmapPicker->AddItem("DvxTOOLBARSQUARE", QStringLiteral("Square"));
  FBitmapPicker->AddItem("DvxTOOLBARARROW", QStringLiteral("Arrow"));
  FBitmapPicker->AddItem("DvxTOOLBARTICKMARK", QStringLiteral("Tick mark"));
  FBitmapPicker->AddItem("DvxTOOLBARSTAR", QStringLiteral("Star"));
  // A set OnApplyBullets receives the chosen index; otherwise ApplyBullets reads it from the
  // picker.
  FBitmapPicker->OnApply = [this] {
    Guarded([this] {
      if (OnApplyBullets) OnApplyBullets(FBitmapPicker->ItemIndex());
      else ApplyBullets();
    });
  };
  // Both the menu entries and the picker button keep readable icons; the button's icon is the
  // first item's, set by AddItem.
  for (QAction* item : FBitmapPicker->menu()->actions()) KeepIconReadable(item, item->icon());
  KeepIconReadable(FBitmapPicker, FBitmapPicker->icon());
  QAction* bullets = addWidget(FBitmapPicker);
  bullets->setText(QStringLiteral("Change Bullet Type"));
  controls_.emplace_back(ftoBullets, bullets);
  FNumbering = button(ftoNumbering, "DvxTOOLBARNUMBERING", "Numbering", &F::OnApplyNumbering, &F::ApplyNumbering);
  FUnindent = button(ftoUnindent, "DvxTOOLBARINDENTDECREASE", "Decrease indent", &F::OnApplyUnindent,
                     &F::ApplyUnindent);
  FIndent = button(ftoIndent, "DvxTOOLBARINDENTINCREASE", "Increase indent", &F::OnApplyIndent, &F::ApplyIndent);
  // Applies the starting options, so only controls whose bits are set are shown.
  UpdateOptions();
}

QAction* TDvxRichEditorFormatToolBar::ControlAction(TDvxRichEditorFormatToolBarOption option) const {
  // Returns the first control recorded for the option, or null when none was recorded.
  for (const auto& [o, a] : controls_)
    if (o == option) return a;
  return nullptr;
}

void TDvxRichEditorFormatToolBar::SetOptions(TDvxRichEditorFormatToolBarOptions options) {
  if (options == options_) return;
  options_ = options;
  UpdateOptions();
}

void TDvxRichEditorFormatToolBar::UpdateOptions() {
  // Each control is shown exactly when its option bit is set in options_.
  for (const auto& [option, action] : controls_) action->setVisible((options_ & option) != 0);
}

void TDvxRichEditorFormatToolBar::UpdateState() {
  TDvxRichEditor* ed = RichEditor();
  // Without an editor the controls keep whatever they last showed.
  if (!ed) return;
  FBold->setChecked(ed->IsSelectionBold());
  FUnderline->setChecked(ed->IsSelectionUnderline());
  FStrikeout->setChecked(ed->IsSelectionStrikeOut());
  FItalic->setChecked(ed->IsSelectionItalic());
  // The edit text is set directly, so a size or name that is not in the list still shows.
  FFontSizePicker->setEditText(QString::number(ed->GetSelectionFontSize()));
  FFontNamePicker->setEditText(plat::ToQString(ed->GetSelectionFontName()));
  FAlignLeft->setChecked(ed->IsSelectionLeft());
  FAlignCenter->setChecked(ed->IsSelectionCenter());
  FAlignRight->setChecked(ed->IsSelectionRight());
  FTextColorPicker->SetColor(ed->GetSelectionTextColor());
  FBackgroundColorPicker->SetColor(ed->GetSelectionBkColor());
  // A selection whose ends are being set one after the other (half of it
  // missing) is left alone: the editor orders a selection to test it.
  const TSelection& s = ed->Selection;
  // Updated only when both ends are set or both are missing.
  if ((s.FromElement == nullptr) == (s.ToElement == nullptr)) FUnindent->setEnabled(ed->CanUnindent());
}

void TDvxRichEditorFormatToolBar::Edit(const std::function<void(TDvxRichEditor&)>& action) {
  // Runs the edit, signals a change, and refreshes every bar of the editor and then this one; with
  // no editor nothing changes.
  if (TDvxRichEditor* ed = RichEditor()) {
    action(*ed);
    NotifyChange(*ed);
    // The other bars follow too: the edit may have made Undo possible
    // without moving the selection.
    ed->UpdateToolBars();
  }
  UpdateState();
}

void TDvxRichEditorFormatToolBar::FontNameChosen() {
  if (OnApplyFontName) OnApplyFontName(plat::FromQString(FFontNamePicker->currentText()));
  else ApplyFontName();
}

void TDvxRichEditorFormatToolBar::FontSizeChosen() {
  // The box's text goes through StrToInt before it reaches the handler.
  if (OnApplyFontSize) OnApplyFontSize(plat::StrToInt(plat::FromQString(FFontSizePicker->currentText())));
  else ApplyFontSize();
}

void TDvxRichEditorFormatToolBar::ApplyFontName() {
  const UString name = plat::FromQString(FFontNamePicker->currentText());
  // An empty name applies nothing; the refresh puts the selection's font name back into the box.
  if (name.empty()) return UpdateState();
  Edit([&](TDvxRichEditor& ed) {
    ed.SetSelectionFontName(name);
    NotifyChange(ed);
  });
}

void TDvxRichEditorFormatToolBar::ApplyFontSize() {
  const UString text = plat::FromQString(FFontSizePicker->currentText());
  // An empty size applies nothing and restores the shown size.
  if (text.empty()) return UpdateState();
  const int32_t size = plat::StrToInt(text);
  Edit([&](TDvxRichEditor& ed) {
    ed.SetSelectionFontSize(size);
    NotifyChange(ed);
  });
}

void TDvxRichEditorFormatToolBar::ApplyBold() {
  // Sets the opposite of what IsSelectionBold reports, so each click toggles; the next three
  // methods work the same way.
  Edit([](TDvxRichEditor& ed) { ed.SetSelectionBold(!ed.IsSelectionBold()); });
}
void TDvxRichEditorFormatToolBar::ApplyItalic() {
  Edit([](TDvxRichEditor& ed) { ed.SetSelectionItalic(!ed.IsSelectionItalic()); });
}
void TDvxRichEditorFormatToolBar::ApplyUnderline() {
  Edit([](TDvxRichEditor& ed) { ed.SetSelectionUnderline(!ed.IsSelectionUnderline()); });
}
void TDvxRichEditorFormatToolBar::ApplyStrikeout() {
  Edit([](TDvxRichEditor& ed) { ed.SetSelectionStrikeOut(!ed.IsSelectionStrikeOut()); });
}
void TDvxRichEditorFormatToolBar::AlignLeft() {
  Edit([](TDvxRichEditor& ed) { ed.SetSelectionAttribute(TAlignment::taLeftJustify); });
}
void TDvxRichEditorFormatToolBar::AlignCenter() {
  Edit([](TDvxRichEditor& ed) { ed.SetSelectionAttribute(TAlignment::taCenter); });
}
void TDvxRichEditorFormatToolBar::AlignRight() {
  Edit([](TDvxRichEditor& ed) { ed.SetSelectionAttribute(TAlignment::taRightJustify); });
}
void TDvxRichEditorFormatToolBar::ApplyTextColor() {
  // The picker's current colour, which Choose set just before OnApply ran.
  Edit([this](TDvxRichEditor& ed) { ed.SetSelectionColor(FTextColorPicker->Color()); });
}
void TDvxRichEditorFormatToolBar::ApplyBackgroundColor() {
  Edit([this](TDvxRichEditor& ed) { ed.SetSelectionBkColor(FBackgroundColorPicker->Color()); });
}

void TDvxRichEditorFormatToolBar::InsertBitmap() {
  // Without an editor no dialog is opened.
  if (!RichEditor()) return UpdateState();
  plat::TFileDialogRequest request;
  request.Filter = kPictureFilter;
  const auto chosen = Dialogs().OpenFile(request);
  // A cancelled dialog changes nothing.
  if (!chosen) return UpdateState();
  Edit([&](TDvxRichEditor& ed) { ed.InsertImage(*chosen, 0, 0); });
}

void TDvxRichEditorFormatToolBar::InsertHyperlink() {
  if (!RichEditor()) return UpdateState();
  // Asks for the link with an empty default; a cancel leaves the selection as it was.
  const auto url = Dialogs().InputQuery(u"Hyperlink", u"URL", u"");
  if (!url) return UpdateState();
  Edit([&](TDvxRichEditor& ed) { ed.SetSelectionHyperlink(*url); });
}

void TDvxRichEditorFormatToolBar::ApplyBullets() {
  // Clamped to 0 to 4, the indexes of the picker's five entries, before the cast to the bullet
  // type.
  const int index = std::clamp(FBitmapPicker->ItemIndex(), 0, 4);
  Edit([index](TDvxRichEditor& ed) { ed.SetSelectionBullets(static_cast<TBulletType>(index)); });
}
void TDvxRichEditorFormatToolBar::ApplyNumbering() {
  Edit([](TDvxRichEditor& ed) { ed.SetSelectionBullets(TBulletType::btNumber); });
}
void TDvxRichEditorFormatToolBar::ApplyUnindent() {
  // Both indent buttons pass the same step, negative to reduce the indent.
  Edit([](TDvxRichEditor& ed) { ed.SetSelectionIndent(-100); });
}
void TDvxRichEditorFormatToolBar::ApplyIndent() {
  Edit([](TDvxRichEditor& ed) { ed.SetSelectionIndent(100); });
}

// ------------------------------------------------------------ edit bar

TDvxRichEditorEditToolBar::TDvxRichEditorEditToolBar(QWidget* parent) : TDvxRichEditorToolBar(parent) {
  setWindowTitle(QStringLiteral("Edit"));
  using E = TDvxRichEditorEditToolBar;
  // Same pattern as the format bar: the On handler is read at click time and, when unset, the
  // bar's own action runs.
  auto button = [this](const char* icon, const char* caption, TToolBarNotifyEvent E::*event, void (E::*action)()) {
    return AddButton(icon, QString::fromLatin1(caption), [this, event, action] {
      Click(this->*event, [this, action] { (this->*action)(); });
    });
  };
  FOpen = button("DvxTOOLBAROPEN", "Open", &E::OnOpenFile, &E::OpenFile);
  FSave = button("DvxTOOLBARSAVE", "Save", &E::OnSaveFile, &E::SaveFile);
  AddSeparator();
  FCut = button("DvxTOOLBARCUT", "Cut", &E::OnCut, &E::Cut);
  FCopy = button("DvxTOOLBARCOPY", "Copy", &E::OnCopy, &E::Copy);
  FPaste = button("DvxTOOLBARPASTE", "Paste", &E::OnPaste, &E::Paste);
  AddSeparator();
  FUndo = button("DvxTOOLBARUNDO", "Undo", &E::OnUndo, &E::Undo);
  FRedo = button("DvxTOOLBARREDO", "Redo", &E::OnRedo, &E::Redo);
  UpdateOptions();
}

void TDvxRichEditorEditToolBar::SetOptions(TDvxRichEditorEditToolBarOptions options) {
  if (options == options_) return;
  options_ = options;
  UpdateOptions();
}

void TDvxRichEditorEditToolBar::UpdateOptions() {
  // Pairs each button with its option bit; a button is shown when its bit is set.
  const std::pair<TDvxRichEditorEditToolBarOption, QAction*> buttons[] = {
      {etoOpenFile, FOpen}, {etoSaveFile, FSave}, {etoCut, FCut},   {etoCopy, FCopy},
      {etoPaste, FPaste},   {etoUndo, FUndo},     {etoRedo, FRedo}};
  for (const auto& [option, action] : buttons) action->setVisible((options_ & option) != 0);
}

void TDvxRichEditorEditToolBar::UpdateState() {
  TDvxRichEditor* ed = RichEditor();
  if (!ed) return;
  // Cut and copy need a selection; paste, undo and redo ask the editor.
  const bool selected = ed->HasSelection();
  FCut->setEnabled(selected);
  FCopy->setEnabled(selected);
  FPaste->setEnabled(ed->ClipboardHasContent());
  FUndo->setEnabled(ed->CanUndo());
  FRedo->setEnabled(ed->CanRedo());
}

void TDvxRichEditorEditToolBar::Act(const std::function<void(TDvxRichEditor&)>& action) {
  if (TDvxRichEditor* ed = RichEditor()) {
    // Refreshes the editor's other bars, then this one; with no editor nothing changes.
    action(*ed);
    // The format bar follows too: Undo may bring back another style.
    ed->UpdateToolBars();
  }
  UpdateState();
}

void TDvxRichEditorEditToolBar::Cut() {
  Act([](TDvxRichEditor& ed) { ed.CutToClipboard(); });
}
void TDvxRichEditorEditToolBar::Copy() {
  Act([](TDvxRichEditor& ed) { ed.CopyToClipboard(); });
}
void TDvxRichEditorEditToolBar::Paste() {
  Act([](TDvxRichEditor& ed) { ed.PasteFromClipboard(); });
}
void TDvxRichEditorEditToolBar::Undo() {
  Act([](TDvxRichEditor& ed) { ed.Undo(); });
}
void TDvxRichEditorEditToolBar::Redo() {
  Act([](TDvxRichEditor& ed) { ed.Redo(); });
}

void TDvxRichEditorEditToolBar::OpenFile() {
  plat::TFileDialogRequest request;
  request.Filter = kOpenFilter;
  request.FilterIndex = 3;
  // A cancelled dialog loads nothing; the bar is refreshed either way.
  if (const auto chosen = Dialogs().OpenFile(request)) LoadFile(*chosen);
  UpdateState();
}

void TDvxRichEditorEditToolBar::LoadFile(const std::filesystem::path& fileName) {
  TDvxRichEditor* ed = RichEditor();
  std::error_code ec;
  // The error_code form keeps is_regular_file from throwing, so a missing file or a folder is
  // ignored silently.
  if (!ed || !std::filesystem::is_regular_file(fileName, ec)) return;
  const UString ext = UpperExtension(fileName);
  // The file is read into a scratch document: the one on screen goes only
  // when the load has succeeded.
  TDvxRichEditorBase scratch;
  // The visible editor prepares the scratch editor before anything is loaded into it.
  ed->PrepareScratchEditor(scratch);
  // The loader is chosen by upper-cased extension: .TXT, .RTF, .HTM or .HTML; any other goes to
  // the native loader.
  if (ext == u".TXT") {
    scratch.LoadFromTextFile(fileName);
  } else if (ext == u".RTF") {
    TDvxRichEditorRTFIO io;
    io.SetRichEditor(&scratch);
    io.Load(fileName);
  } else if (ext == u".HTM" || ext == u".HTML") {
    TDvxRichEditorHTMLIO io;
    io.SetRichEditor(&scratch);
    io.Load(fileName);
  } else {
    scratch.LoadFromFile(fileName);
  }
  // Reached only if the load returned; a thrown error passes on to the button's Guarded, and the
  // visible document stays.
  ed->ReplaceDocument(scratch);
}

void TDvxRichEditorEditToolBar::SaveFile() {
  if (!RichEditor()) return UpdateState();
  plat::TFileDialogRequest request;
  request.Filter = kSaveFilter;
  request.FilterIndex = 1;
  plat::IDialogService& dialogs = Dialogs();
  // The filter the user ended on is read from the same service right after the dialog closes.
  if (const auto chosen = dialogs.SaveFile(request)) SaveFileAs(*chosen, dialogs.ChosenFilterIndex());
  UpdateState();
}

std::filesystem::path TDvxRichEditorEditToolBar::SaveFileAs(std::filesystem::path fileName, int filterIndex) {
  TDvxRichEditor* ed = RichEditor();
  if (!ed) return {};
  const UString ext = UpperExtension(fileName);
  // Filter indexes outside 1 to 4 are clamped before the cast.
  TToolBarSaveFormat format = static_cast<TToolBarSaveFormat>(std::clamp(filterIndex, 1, 4));
  // A known extension decides the format, whatever filter was chosen.
  if (ext == u".TXT") format = TToolBarSaveFormat::sfText;
  else if (ext == u".RTE") format = TToolBarSaveFormat::sfNative;
  else if (ext == u".HTM" || ext == u".HTML") format = TToolBarSaveFormat::sfHTML;
  else if (ext == u".RTF") format = TToolBarSaveFormat::sfRTF;
  else if (!fileName.has_extension()) {
    static const char* const extensions[] = {".txt", ".rte", ".htm", ".rtf"};
    // The table is indexed by format minus one; e.g. "report" with filter index 7 is clamped to 4
    // and becomes "report.rtf".
    fileName += extensions[static_cast<int>(format) - 1];
  }
  switch (format) {
    case TToolBarSaveFormat::sfText: ed->SaveToText(fileName); break;
    case TToolBarSaveFormat::sfNative: ed->SaveToFile(fileName); break;
    case TToolBarSaveFormat::sfHTML: {
      TDvxRichEditorHTMLIO io;
      io.SetRichEditor(ed);
      // The HTML writer also receives the folder that holds the file.
      io.Save(fileName, fileName.parent_path());
      break;
    }
    case TToolBarSaveFormat::sfRTF: {
      TDvxRichEditorRTFIO io;
      io.SetRichEditor(ed);
      io.Save(fileName);
      break;
    }
  }
  // The path actually written, including any added extension; empty when there is no editor.
  return fileName;
}

}  // namespace richedit
