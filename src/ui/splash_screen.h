// TfrmSplashScreen: the borderless window that shows what the program is loading or saving.
#pragma once

#include <QWidget>

class QLabel;
class QProgressBar;

namespace fw {

class TfrmSplashScreen : public QWidget {
  Q_OBJECT
 public:
  TfrmSplashScreen();
  // Shows the splash if hidden and brings it forward, sets the message and the bar, and lets it repaint.
  void ShowProgress(const QString& message, int percent);
  QString Message() const;
  int Percent() const;

 private:
  QLabel* lblTitle_;
  QLabel* lblMessage_;
  QProgressBar* progressBar_;
};

}  // namespace fw
