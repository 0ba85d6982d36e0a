// TDropTarget: takes text dragged onto a window (an address from a browser) and offers it as a new feed.
#pragma once

#include <QObject>
#include <QString>
#include <functional>

class QMimeData;
class QWidget;

namespace fw {

// Watches the widgets it is registered on: every drag that carries text or addresses is accepted, and a
// drop hands its text to the owner's add-feed routine.
class TDropTarget : public QObject {
  Q_OBJECT
 public:
  using TAddFeed = std::function<void(const QString& text)>;
  TDropTarget(TAddFeed addFeed, QObject* parent);
  void Register(QWidget* widget);
  // The text a drop carries: its plain text, else its first address; empty when it has neither.
  static QString DroppedText(const QMimeData& data);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  TAddFeed addFeed_;
};

}  // namespace fw
