#pragma once
// The about window TAbout1: a borderless window with a turning cube covered
// by a picture, a welcome text, and Open (another picture), Cancel and Help.

#include <QDialog>
#include <QImage>
#include <QPolygonF>

#include <vector>

class QLabel;
class QPushButton;
class QVariantAnimation;

namespace app {

class TDravix1;

// The cube, drawn with QPainter: each face is the texture mapped through a
// perspective transform onto the face's projected corners.
class TCubeView : public QWidget {
 public:
  explicit TCubeView(QWidget* parent = nullptr);
  void SetTexture(const QImage& image);
  const QImage& Texture() const { return texture_; }
  // Degrees about the vertical axis.
  void SetAngle(double degrees);
  double Angle() const { return angle_; }
  // The faces that face the viewer, farthest first, in widget coordinates.
  std::vector<QPolygonF> VisibleFaces() const;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QImage texture_;
  double angle_ = 0;
};

class TAbout1 : public QDialog {
 public:
  explicit TAbout1(TDravix1& main, QWidget* parent = nullptr);

  TCubeView* Cube;
  QLabel* WelcomeText;
  QPushButton *OpenBtn, *CancelBtn, *HelpBtn;
  QVariantAnimation* Turn;

  void OpenBtnClick();
  void HelpBtnClick();

 private:
  TDravix1& main_;
};

// The picture the cube wears until another is chosen.
QImage DefaultCubeTexture();

}  // namespace app
