// TfrmSampleFeeds: the picker of sample feeds beside the user's own list, which the configuration window
// takes on OK (a feed removed here is unsubscribed).
#pragma once

#include <QStringList>

#include "ui/confirmed_dialog.h"

class QListWidget;
class QTabWidget;

namespace fw {

class TfrmSampleFeeds : public TConfirmedDialog {
  Q_OBJECT
 public:
  TfrmSampleFeeds(TDialogs& dialogs, const QStringList& yourFeeds, QWidget* parent);
  QStringList YourFeeds() const;

  void btnAddClick();
  void btnRemoveClick();

 private:
  QTabWidget* PageControl1_ = nullptr;
  QListWidget* lbYourFeeds_ = nullptr;
};

}  // namespace fw
