// TTrayIcon: the program's icon in the desktop's notification area, behind a small interface so that the
// alerts can be driven against a stand-in; TQtTrayIcon is the real one.
#pragma once

#include <QObject>
#include <QString>
#include <QSystemTrayIcon>

namespace fw {

enum class TTrayImage { Main, ArticlesFound };

class TTrayIcon {
 public:
  virtual ~TTrayIcon() = default;
  // Whether the desktop has a notification area at all.
  virtual bool Available() const = 0;
  virtual void SetImage(TTrayImage image) = 0;
  virtual void SetTip(const QString& tip) = 0;
  virtual void Show() = 0;
  virtual void Hide() = 0;
  virtual bool Shown() const = 0;
};

// The program icons, drawn for every size: "MAINICON" normally, "ARTICLESFOUNDICON" when articles arrived.
QIcon TrayImageIcon(TTrayImage image);

class TQtTrayIcon : public QObject, public TTrayIcon {
  Q_OBJECT
 public:
  explicit TQtTrayIcon(QObject* parent = nullptr);
  bool Available() const override;
  void SetImage(TTrayImage image) override;
  void SetTip(const QString& tip) override;
  void Show() override;
  void Hide() override;
  bool Shown() const override;
  // The icon itself, for the desktop notifications sent from it.
  QSystemTrayIcon& Icon() { return icon_; }

 signals:
  void Activated(QSystemTrayIcon::ActivationReason reason);

 private:
  QSystemTrayIcon icon_;
};

}  // namespace fw
