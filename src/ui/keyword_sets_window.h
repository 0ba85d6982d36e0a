// TfrmKeywordSets: the editor of keyword sets, working on a copy that the configuration window takes on OK.
#pragma once

#include <vector>

#include "core/records.h"
#include "ui/confirmed_dialog.h"

class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;

namespace fw {

class TfrmKeywordSets : public TConfirmedDialog {
  Q_OBJECT
 public:
  TfrmKeywordSets(TDialogs& dialogs, std::vector<TKeywordSet> sets, QWidget* parent);
  const std::vector<TKeywordSet>& WorkingSets() const { return workingSets_; }

  void btnAddClick();
  void btnDeleteClick();
  // The box's lines become the keyword lines of the set it shows (when it loses the focus).
  void txtKeywordsExit();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void BeforeOk() override { txtKeywordsExit(); }

 private:
  void ShowSet(int index);
  void lbKeywordSetsClick(int row);

  std::vector<TKeywordSet> workingSets_;
  int shownSet_ = -1;  // the set whose lines the box holds
  QLineEdit* txtNewKeywordSet_ = nullptr;
  QListWidget* lbKeywordSets_ = nullptr;
  QPlainTextEdit* txtKeywords_ = nullptr;
};

}  // namespace fw
