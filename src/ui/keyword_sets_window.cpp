/*
 * Edits a working copy of the keyword sets, with the set names in a list on the left and the
 * chosen set's keyword lines in a text box on the right. The box belongs to the one set that
 * shownSet_ names. Every step that changes the shown set, adds, deletes or confirms calls
 * txtKeywordsExit first, so the typed lines are parsed into that set before the box is filled
 * again. Add and Delete keep workingSets_ and the list rows in the same order, so a row number is
 * also an index into workingSets_.
 */
#include "ui/keyword_sets_window.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSplitter>
#include <QVBoxLayout>
#include <algorithm>

#include "core/keyword_lines.h"
#include "ui/dialogs.h"
#include "ui/qt_frontend.h"

namespace fw {

namespace {
// The name box starts with this text, and Add refuses it; both use the translated form.
constexpr const char* kNewSetPlaceholder = QT_TRANSLATE_NOOP("fw::TfrmKeywordSets", "[new keyword set]");

// With autoDefault off, a button does not become the dialog's default just by having the focus.
QPushButton* Button(QWidget* parent, const char* name, const QString& caption, const QString& hint) {
  auto* button = new QPushButton(caption, parent);
  button->setObjectName(name);
  if (!hint.isEmpty()) button->setToolTip(hint);
  button->setAutoDefault(false);
  return button;
}
}  // namespace

TfrmKeywordSets::TfrmKeywordSets(TDialogs& dialogs, std::vector<TKeywordSet> sets, QWidget* parent)
    : TConfirmedDialog(dialogs, parent), workingSets_(std::move(sets)) {
  setObjectName("frmKeywordSets");
  setWindowTitle(tr("Keyword Sets"));
  resize(654, 504);

  auto* panel1 = new QWidget;
  panel1->setObjectName("Panel1");
  auto* left = new QVBoxLayout(panel1);
  auto* buttons = new QWidget;
  buttons->setObjectName("pnlKeywordSetsButtons");
  buttons->setFixedHeight(136);
  auto* top = new QVBoxLayout(buttons);
  auto* lblName = new QLabel(tr("Name"));
  top->addWidget(lblName);
  txtNewKeywordSet_ = new QLineEdit(tr(kNewSetPlaceholder));
  txtNewKeywordSet_->setObjectName("txtNewKeywordSet");
  txtNewKeywordSet_->setAccessibleName(tr("New keyword set name"));
  txtNewKeywordSet_->setAccessibleDescription(tr("The name of a keyword set to create with Add"));
  lblName->setBuddy(txtNewKeywordSet_);
  top->addWidget(txtNewKeywordSet_);
  auto* row = new QHBoxLayout;
  QPushButton* btnAdd = Button(this, "btnAdd", tr("&Add"), tr("Create a new keyword set"));
  QPushButton* btnDelete = Button(this, "btnDelete", tr("&Delete"), tr("Delete the selected keyword set"));
  row->addWidget(btnAdd);
  row->addWidget(btnDelete);
  row->addStretch();
  top->addLayout(row);
  top->addStretch();
  left->addWidget(buttons);
  lbKeywordSets_ = new QListWidget;
  lbKeywordSets_->setObjectName("lbKeywordSets");
  lbKeywordSets_->setToolTip(
      tr("This list shows your keyword sets.  You can add or delete keyword sets using the buttons above.  "
         "Selecting a keyword set will display the keywords for that set on the right panel"));
  lbKeywordSets_->setAccessibleName(tr("Keyword sets"));
  lbKeywordSets_->setAccessibleDescription(lbKeywordSets_->toolTip());
  left->addWidget(lbKeywordSets_);

  auto* panel2 = new QWidget;
  panel2->setObjectName("Panel2");
  auto* right = new QVBoxLayout(panel2);
  auto* panel3 = new QWidget;
  panel3->setObjectName("Panel3");
  panel3->setFixedHeight(136);
  auto* help = new QVBoxLayout(panel3);
  for (const QString& line : {tr("Enter keywords separated by commas.  "),
                              tr("Each keyword on a line must be found to trigger an alert."),
                              tr(" Multiple keyword lines can be specified"),
                              tr("Use ! to indicate word must NOT be found:  Examples:")}) {
    help->addWidget(new QLabel(line));
  }
  for (const QString& example : {tr("film,!cartoon"), tr("iran,nuclear"), tr("ada holloway,restaurant")}) {
    auto* label = new QLabel(example);
    QFont bold = label->font();
    bold.setBold(true);
    label->setFont(bold);
    help->addWidget(label);
  }
  right->addWidget(panel3);
  txtKeywords_ = new QPlainTextEdit;
  txtKeywords_->setObjectName("txtKeywords");
  txtKeywords_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  txtKeywords_->setToolTip(tr("This is where you can set the keywords for a particular keyword set."));
  txtKeywords_->setAccessibleName(tr("Keywords"));
  txtKeywords_->setAccessibleDescription(txtKeywords_->toolTip());
  // The filter sees the box lose the focus and takes its lines into the shown set at that moment.
  txtKeywords_->installEventFilter(this);
  right->addWidget(txtKeywords_);

  auto* halves = new QSplitter(Qt::Horizontal);
  halves->addWidget(panel1);
  halves->addWidget(panel2);
  // The left half gets 321 pixels and the right half the rest of the 654-pixel width.
  halves->setSizes({321, 654 - 321});

  auto* pnlButtons = new QWidget;
  pnlButtons->setObjectName("pnlButtons");
  pnlButtons->setFixedHeight(41);
  auto* bottom = new QHBoxLayout(pnlButtons);
  bottom->addStretch();
  QPushButton* ok = Button(this, "Button1", tr("&OK"), tr("Save changes and close this page"));
  QPushButton* cancel = Button(this, "Button2", tr("&Cancel"), tr("Abandon all changes and close the form"));
  bottom->addWidget(ok);
  bottom->addWidget(cancel);

  auto* whole = new QSplitter(Qt::Vertical, this);
  whole->addWidget(halves);
  whole->addWidget(pnlButtons);
  // Extra height goes to the two editing halves, not to the strip of OK and Cancel.
  whole->setStretchFactor(0, 1);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(whole);

  connect(btnAdd, &QPushButton::clicked, this, &TfrmKeywordSets::btnAddClick);
  connect(btnDelete, &QPushButton::clicked, this, &TfrmKeywordSets::btnDeleteClick);
  connect(ok, &QPushButton::clicked, this, &TfrmKeywordSets::Button1Click);
  connect(cancel, &QPushButton::clicked, this, &TfrmKeywordSets::Button2Click);
  connect(lbKeywordSets_, &QListWidget::currentRowChanged, this, &TfrmKeywordSets::lbKeywordSetsClick);

  for (const TKeywordSet& set : workingSets_) lbKeywordSets_->addItem(ToQString(set.name));
  // With no set there is nothing for the box to belong to, so it is disabled. Otherwise
  // setCurrentRow(0) emits currentRowChanged, and lbKeywordSetsClick then shows set 0. The save it
  // tries first does nothing, because shownSet_ is still -1.
  if (workingSets_.empty()) {
    txtKeywords_->setEnabled(false);
  } else {
    lbKeywordSets_->setCurrentRow(0);
  }
}

// The caller passes a valid index. The set's lines are joined by newlines, one keyword line per
// line of the box.
void TfrmKeywordSets::ShowSet(int index) {
  shownSet_ = index;
  txtKeywords_->setPlainText(
      ToQString(KeywordLinesText(workingSets_[static_cast<size_t>(index)].keywords, "\n")));
  txtKeywords_->setEnabled(true);
}

void TfrmKeywordSets::lbKeywordSetsClick(int row) {
  // The lines typed for the set shown so far are taken before another set replaces them.
  txtKeywordsExit();
  // A row of -1, sent when the list loses its current item, only saves the lines and leaves the
  // box as it is.
  if (row >= 0 && row < static_cast<int>(workingSets_.size())) ShowSet(row);
}

void TfrmKeywordSets::txtKeywordsExit() {
  // A shownSet_ of -1 (at the start, or after Add or Delete) or an index past the end writes
  // nothing. This keeps a stale index from overwriting another set.
  if (shownSet_ < 0 || shownSet_ >= static_cast<int>(workingSets_.size())) return;
  // The parsed text replaces the set's keywords as a whole; an empty box leaves the set with no
  // lines.
  workingSets_[static_cast<size_t>(shownSet_)].keywords =
      KeywordLinesFromText(FromQString(txtKeywords_->toPlainText()));
}

bool TfrmKeywordSets::eventFilter(QObject* watched, QEvent* event) {
  if (watched == txtKeywords_ && event->type() == QEvent::FocusOut) txtKeywordsExit();
  return TConfirmedDialog::eventFilter(watched, event);
}

// The shown lines are saved first, because shownSet_ is cleared below.
void TfrmKeywordSets::btnAddClick() {
  txtKeywordsExit();
  const std::string name = FromQString(txtNewKeywordSet_->text());
  // An empty name, or the untouched placeholder, is refused, and the focus goes back to the name
  // box.
  if (name.empty() || txtNewKeywordSet_->text() == tr(kNewSetPlaceholder)) {
    dialogs_.ShowMessage(this, tr("Please enter the name of the new keyword set"));
    txtNewKeywordSet_->setFocus();
    return;
  }
  // Names are compared exactly, so "News" and "news" can both exist.
  if (std::any_of(workingSets_.begin(), workingSets_.end(),
                  [&name](const TKeywordSet& s) { return s.name == name; })) {
    dialogs_.ShowMessage(this, tr("Keyword set with this name already exists"));
    return;
  }
  workingSets_.push_back(TKeywordSet{name, {}});
  // The lines were taken above. With shownSet_ cleared, the row change below only loads the new
  // set, which is empty.
  shownSet_ = -1;
  lbKeywordSets_->addItem(ToQString(name));
  lbKeywordSets_->setCurrentRow(lbKeywordSets_->count() - 1);
}

void TfrmKeywordSets::btnDeleteClick() {
  txtKeywordsExit();
  const int row = lbKeywordSets_->currentRow();
  // A row of -1 means no set is selected in the list.
  if (row < 0) {
    dialogs_.ShowMessage(this, tr("Please select a keyword set to delete"));
    return;
  }
  if (!dialogs_.AskYesNo(this, tr("Delete keyword set?"))) return;
  workingSets_.erase(workingSets_.begin() + row);
  // After the erase the old index may name a different set or point past the end.
  shownSet_ = -1;
  {
    // While the signals are blocked, the row change Qt makes as the item goes never reaches
    // lbKeywordSetsClick.
    const QSignalBlocker quiet(lbKeywordSets_);
    delete lbKeywordSets_->takeItem(row);
  }
  if (workingSets_.empty()) {
    // This row change does reach lbKeywordSetsClick, but with shownSet_ at -1 and row -1 it does
    // nothing.
    lbKeywordSets_->setCurrentRow(-1);
    txtKeywords_->clear();
    txtKeywords_->setEnabled(false);
  } else {
    // The last remaining set is selected and shown. For example, deleting row 0 of three sets
    // leaves two, and row 1 is shown.
    const QSignalBlocker quiet(lbKeywordSets_);
    lbKeywordSets_->setCurrentRow(lbKeywordSets_->count() - 1);
    ShowSet(lbKeywordSets_->count() - 1);
  }
}

}  // namespace fw
