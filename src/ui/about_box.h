// TfrmAbout: the About box with the program's name and version.
#pragma once

#include <QDialog>

namespace fw {

class TfrmAbout : public QDialog {
  Q_OBJECT
 public:
  explicit TfrmAbout(QWidget* parent);
};

}  // namespace fw
