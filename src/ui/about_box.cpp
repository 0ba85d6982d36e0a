/*
 * Builds the modal About dialog in code. A grid shows the program name in a larger bold font
 * across both columns, then a "Version:" row filled from kAppVersionText, then an OK button that
 * accepts the dialog.
 */
#include "ui/about_box.h"

#include <QGridLayout>
#include <QLabel>
#include <QPushButton>

#include "core/config.h"

namespace fw {

TfrmAbout::TfrmAbout(QWidget* parent) : QDialog(parent) {
  setObjectName("frmAbout");
  // The program's name and version: nothing to translate.
  setWindowTitle(QStringLiteral("Feedwarden %1").arg(QLatin1String(kAppVersionText)));
  setModal(true);
  auto* layout = new QGridLayout(this);
  auto* name = new QLabel("Feedwarden", this);
  QFont big = name->font();
  big.setBold(true);
  // The name is drawn 1.6 times the label's default point size, so a 10-point default becomes 16
  // points.
  big.setPointSizeF(big.pointSizeF() * 1.6);
  name->setFont(big);
  layout->addWidget(name, 0, 0, 1, 2, Qt::AlignCenter);
  layout->addWidget(new QLabel(tr("Version:"), this), 1, 0, Qt::AlignRight);
  layout->addWidget(new QLabel(kAppVersionText, this), 1, 1, Qt::AlignLeft);
  auto* ok = new QPushButton(tr("&OK"), this);
  ok->setObjectName("btnOK");
  // Making OK the default button lets Enter close the box through accept.
  ok->setDefault(true);
  connect(ok, &QPushButton::clicked, this, &QDialog::accept);
  layout->addWidget(ok, 2, 0, 1, 2, Qt::AlignCenter);
}

}  // namespace fw
