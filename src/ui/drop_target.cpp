/*
 * An event filter, installed by Register on each widget, accepts drags whose data carries text or
 * an address and passes a drop's text to the addFeed callback; every other event goes on to its
 * widget unchanged.
 */
#include "ui/drop_target.h"

#include <QDragEnterEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QUrl>
#include <QWidget>

namespace fw {

TDropTarget::TDropTarget(TAddFeed addFeed, QObject* parent) : QObject(parent), addFeed_(std::move(addFeed)) {}

void TDropTarget::Register(QWidget* widget) {
  widget->setAcceptDrops(true);
  widget->installEventFilter(this);
}

QString TDropTarget::DroppedText(const QMimeData& data) {
  // Plain text wins over addresses, and an empty text falls through to the address list, so a drag
  // whose text is empty still counts when it carries an address.
  if (data.hasText() && !data.text().isEmpty()) return data.text();
  if (data.hasUrls() && !data.urls().isEmpty()) return data.urls().first().toString();
  return {};
}

bool TDropTarget::eventFilter(QObject* watched, QEvent* event) {
  switch (event->type()) {
    case QEvent::DragEnter:
    case QEvent::DragMove: {
      // QDragEnterEvent derives from QDragMoveEvent, so one cast serves both event types.
      auto* drag = static_cast<QDragMoveEvent*>(event);
      if (!DroppedText(*drag->mimeData()).isEmpty()) {
        drag->acceptProposedAction();
        return true;
      }
      break;
    }
    case QEvent::Drop: {
      auto* drop = static_cast<QDropEvent*>(event);
      const QString text = DroppedText(*drop->mimeData());
      if (!text.isEmpty()) {
        drop->acceptProposedAction();
        addFeed_(text);
        return true;
      }
      break;
    }
    default:
      break;
  }
  return QObject::eventFilter(watched, event);
}

}  // namespace fw
