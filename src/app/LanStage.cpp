/*
 * Lays out the staging panel as a grid: column 0 holds the label, picture and name field of the
 * picture to send, and column 1 the same three for the picture received.
 */
#include "app/LanStage.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>

#include "platform/ui/ImageView.h"

namespace app {

TLanStage::TLanStage(QWidget* parent) : QWidget(parent) {
  setObjectName("LanStage");
  auto* g = new QGridLayout(this);
  Label43 = new QLabel("Photo to Send", this);
  g->addWidget(Label43, 0, 0);
  Image13 = new plat::TImageView(this);
  Image13->setObjectName("Image13");
  Image13->setMinimumSize(200, 150);
  g->addWidget(Image13, 1, 0);
  Edit13C = new QLineEdit(this);
  Edit13C->setObjectName("Edit13C");
  g->addWidget(Edit13C, 2, 0);
  Label44 = new QLabel("Received Photo", this);
  g->addWidget(Label44, 0, 1);
  Image14 = new plat::TImageView(this);
  Image14->setObjectName("Image14");
  Image14->setMinimumSize(200, 150);
  g->addWidget(Image14, 1, 1);
  Edit14 = new QLineEdit(this);
  Edit14->setObjectName("Edit14");
  g->addWidget(Edit14, 2, 1);
  // The empty row 3 takes all spare height, so rows 0 to 2 stay packed at the top.
  g->setRowStretch(3, 1);
}

}  // namespace app
