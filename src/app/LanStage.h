#pragma once
// The staging pictures of the "LAN / Cloud / EMail" tab: the picture to send
// `Image13` with its name `Edit13C`, and the picture received `Image14` with
// its name `Edit14`. The drawings tab's Send command fills the first pair.

#include <QWidget>

class QLabel;
class QLineEdit;

namespace plat {
class TImageView;
}

namespace app {

class TLanStage : public QWidget {
 public:
  explicit TLanStage(QWidget* parent);

  plat::TImageView* Image13 = nullptr;  // "Photo to Send"
  QLineEdit* Edit13C = nullptr;
  plat::TImageView* Image14 = nullptr;  // picture received
  QLineEdit* Edit14 = nullptr;
  QLabel *Label43 = nullptr, *Label44 = nullptr;  // "Photo to Send", "Received Photo"
};

}  // namespace app
