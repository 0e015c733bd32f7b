/*
 * An About dialog whose middle shows a turning cube with a picture on every face. TCubeView
 * rotates and tilts the eight corners, drops faces turned away from the eye, projects the rest in
 * perspective and sorts them far to near. paintEvent then maps the texture onto each face with a
 * quad-to-quad transform. TAbout1 lays out the text, the cube and three buttons. A looping
 * animation feeds the cube's angle, and Open swaps the texture for a picture the user chooses.
 */
#include "app/About.h"

#include <QImageReader>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QTimer>
#include <QVariantAnimation>
#include <QVBoxLayout>

#include <algorithm>
#include <array>
#include <cmath>

#include "app/HelpWin.h"
#include "app/MainWindow.h"
#include "platform/ui/Application.h"
#include "platform/ui/DialogService.h"
#include "platform/ui/QtText.h"

namespace app {

namespace {

struct Vec3 {
  double x, y, z;
};

// Corners of a cube of side 8 about its centre, and its six faces (corner
// indices counter-clockwise seen from outside).
constexpr double kHalf = 4.0;
constexpr std::array<Vec3, 8> kCorners = {{{-kHalf, -kHalf, -kHalf},
                                           {kHalf, -kHalf, -kHalf},
                                           {kHalf, kHalf, -kHalf},
                                           {-kHalf, kHalf, -kHalf},
                                           {-kHalf, -kHalf, kHalf},
                                           {kHalf, -kHalf, kHalf},
                                           {kHalf, kHalf, kHalf},
                                           {-kHalf, kHalf, kHalf}}};
// The first corner of each face gets the texture's top-left and the second its top-right, because
// paintEvent maps the image corners in that order.
constexpr std::array<std::array<int, 4>, 6> kFaces = {{{4, 5, 6, 7},   // front (z+)
                                                       {1, 0, 3, 2},   // back
                                                       {5, 1, 2, 6},   // right
                                                       {0, 4, 7, 3},   // left
                                                       {0, 1, 5, 4},   // top (y-)
                                                       {7, 6, 2, 3}}}; // bottom

}  // namespace

// Drawn once per view and shown until SetTexture replaces it.
QImage DefaultCubeTexture() {
  QImage image(128, 128, QImage::Format_ARGB32);
  QPainter p(&image);
  QLinearGradient g(0, 0, 128, 128);
  g.setColorAt(0, QColor(0x2A, 0x96, 0xFF));
  g.setColorAt(1, QColor(0x10, 0x30, 0x70));
  p.fillRect(image.rect(), g);
  p.setPen(QPen(QColor(255, 255, 255, 160), 3));
  p.drawRect(6, 6, 116, 116);
  p.setFont(QFont("DejaVu Sans", 40, QFont::Bold));
  p.drawText(image.rect(), Qt::AlignCenter, "D");
  return image;
}

TCubeView::TCubeView(QWidget* parent) : QWidget(parent), texture_(DefaultCubeTexture()) {}

void TCubeView::SetTexture(const QImage& image) {
  texture_ = image;
  update();
}

void TCubeView::SetAngle(double degrees) {
  angle_ = degrees;
  update();
}

std::vector<QPolygonF> TCubeView::VisibleFaces() const {
  // The camera sits on the z axis at eye = 24, and scale is 0.065 of the shorter side. For a
  // 260-pixel side that is 16.9 pixels per cube unit.
  const double a = angle_ * M_PI / 180.0, tilt = -20.0 * M_PI / 180.0;
  const double scale = std::min(width(), height()) * 0.065, eye = 24.0;
  const QPointF centre(width() / 2.0, height() / 2.0);
  std::array<Vec3, 8> view;
  for (size_t i = 0; i < kCorners.size(); ++i) {
    const Vec3& c = kCorners[i];
    // Turn about the vertical axis, then tilt towards the viewer.
    const double x = c.x * std::cos(a) + c.z * std::sin(a), z = -c.x * std::sin(a) + c.z * std::cos(a);
    // The tilt turns the cube about the horizontal x axis by -20 degrees, after the turn about y.
    const double y = c.y * std::cos(tilt) - z * std::sin(tilt), z2 = c.y * std::sin(tilt) + z * std::cos(tilt);
    view[i] = {x, y, z2};
  }
  struct Face {
    QPolygonF quad;
    double depth;
  };
  std::vector<Face> faces;
  for (const auto& f : kFaces) {
    // The face looks at the viewer when its normal points to the eye.
    const Vec3 &p0 = view[f[0]], &p1 = view[f[1]], &p3 = view[f[3]];
    const Vec3 u{p1.x - p0.x, p1.y - p0.y, p1.z - p0.z}, v{p3.x - p0.x, p3.y - p0.y, p3.z - p0.z};
    const Vec3 n{u.y * v.z - u.z * v.y, u.z * v.x - u.x * v.z, u.x * v.y - u.y * v.x};
    const Vec3 toEye{-p0.x, -p0.y, eye - p0.z};
    // Back-face culling: a face is kept only when its normal (u × v) has a positive dot product
    // with the vector to the eye.
    if (n.x * toEye.x + n.y * toEye.y + n.z * toEye.z <= 0) continue;
    Face face{{}, 0};
    for (int i : f) {
      // Perspective divide: at z = 4 the factor is 24 / 20 = 1.2, and at z = -4 it is 24 / 28 ≈
      // 0.86. No corner reaches z ≈ 6.93, so the divisor stays positive.
      const double k = eye / (eye - view[i].z);
      face.quad << centre + QPointF(view[i].x * k * scale, view[i].y * k * scale);
      // The sum of the four z values stands for the face's distance; a larger sum means nearer the
      // eye.
      face.depth += view[i].z;
    }
    faces.push_back(face);
  }
  // Painter's order: faces with the smallest depth sum (farthest away) come first, so nearer faces
  // are drawn over them.
  std::sort(faces.begin(), faces.end(), [](const Face& l, const Face& r) { return l.depth < r.depth; });
  std::vector<QPolygonF> out;
  for (Face& f : faces) out.push_back(std::move(f.quad));
  return out;
}

void TCubeView::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::SmoothPixmapTransform);
  p.setRenderHint(QPainter::Antialiasing);
  // With a null image no face is drawn at all, not even its outline.
  if (texture_.isNull()) return;
  const double w = texture_.width(), h = texture_.height();
  QPolygonF source;
  source << QPointF(0, 0) << QPointF(w, 0) << QPointF(w, h) << QPointF(0, h);
  for (const QPolygonF& quad : VisibleFaces()) {
    QTransform t;
    // Qt gives no transform when a quad is degenerate, for example a face seen edge-on; such a
    // face is skipped.
    if (!QTransform::quadToQuad(source, quad, t)) continue;
    p.save();
    p.setTransform(t);
    p.drawImage(0, 0, texture_);
    p.restore();
    // The outline is drawn after restore, so it uses widget coordinates and a one-pixel pen rather
    // than the stretched texture transform.
    p.setPen(QPen(QColor(60, 60, 60), 1));
    p.drawPolygon(quad);
  }
}

TAbout1::TAbout1(TDravix1& main, QWidget* parent) : QDialog(parent), main_(main) {
  setObjectName("About1");
  setWindowTitle("About Dravix");
  setWindowFlag(Qt::FramelessWindowHint);
  setFixedSize(286, 468);
  setAutoFillBackground(true);
  QPalette palette = this->palette();
  palette.setColor(QPalette::Window, QColor(0xC0, 0xC0, 0xC0));
  setPalette(palette);
  auto* layout = new QVBoxLayout(this);
  WelcomeText = new QLabel(
      "Welcome to Dravix This PDF, HTML, and RTF Editor will Organize, View, Print, EMail, and Share PDF, HTML, and "
      "RTF.",
      this);
  WelcomeText->setWordWrap(true);
  WelcomeText->setAlignment(Qt::AlignCenter);
  WelcomeText->setFixedHeight(85);
  Cube = new TCubeView(this);
  auto* bottom = new QWidget(this);
  bottom->setFixedHeight(40);
  auto* buttons = new QHBoxLayout(bottom);
  OpenBtn = new QPushButton("Open", bottom);
  OpenBtn->setToolTip("Get a different Photo");
  CancelBtn = new QPushButton("Cancel", bottom);
  CancelBtn->setToolTip("Close About Window");
  HelpBtn = new QPushButton("Help", bottom);
  for (QPushButton* b : {OpenBtn, CancelBtn, HelpBtn}) buttons->addWidget(b);
  layout->addWidget(WelcomeText);
  layout->addWidget(Cube, 1);
  layout->addWidget(bottom);

  Turn = new QVariantAnimation(this);
  Turn->setStartValue(0.0);
  Turn->setEndValue(360.0);
  Turn->setDuration(3000);
  // A loop count of -1 repeats the 0 to 360 degree turn endlessly, one turn per 3 seconds.
  Turn->setLoopCount(-1);
  connect(Turn, &QVariantAnimation::valueChanged, Cube, [this](const QVariant& v) { Cube->SetAngle(v.toDouble()); });
  // Turn is the timer's context, so the start is dropped if the animation is destroyed within the
  // 200 ms.
  QTimer::singleShot(200, Turn, [this] { Turn->start(); });

  auto* application = plat::TApplication::Instance();
  // Both the Open and Help clicks run through the application's Guarded wrapper rather than being
  // called directly.
  connect(OpenBtn, &QPushButton::clicked, this, [this, application] { application->Guarded([this] { OpenBtnClick(); }); });
  connect(HelpBtn, &QPushButton::clicked, this, [this, application] { application->Guarded([this] { HelpBtnClick(); }); });
  connect(CancelBtn, &QPushButton::clicked, this, &QDialog::close);
}

void TAbout1::OpenBtnClick() {
  plat::IDialogService& dialogs = plat::TApplication::Instance()->Dialogs();
  plat::TFileDialogRequest request;
  // The filter is the label and pattern at index 8 of the main window's file type tables, joined
  // by "|".
  request.Filter = main_.FileTypes.FILELABEL_ARR[8] + u"|" + main_.FileTypes.FILEFILTR_ARR[8];
  const auto chosen = dialogs.OpenFile(request);
  // A cancelled dialog returns nothing, and the current texture stays.
  if (!chosen) return;
  QImageReader reader(QString::fromStdString(chosen->string()));
  const QImage image = reader.read();
  // A file that is not a readable picture leaves the texture unchanged and only shows an error
  // message.
  if (image.isNull()) {
    dialogs.ShowMessage(plat::FromUtf8(chosen->filename().string()) + u" could not be read as a picture.",
                        plat::TMsgDlgType::mtError);
    return;
  }
  Cube->SetTexture(image);
}

void TAbout1::HelpBtnClick() { THelpWin1::ShowModal(main_, this, u"about_dravix.htm"); }

}  // namespace app
