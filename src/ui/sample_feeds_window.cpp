/*
 * Builds the sample-feeds dialog: one tab per catalogue topic, each listing its feed addresses,
 * beside a list of the user's own feeds, with OK and Cancel below. Add, or a double click on a
 * sample, copies the current sample into the user's list unless the exact address is already
 * there. Remove deletes the selected entry. YourFeeds reads the list back in its current order, so
 * the caller sees every addition and removal made here.
 */
#include "ui/sample_feeds_window.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QVBoxLayout>

#include "core/sample_feeds.h"
#include "ui/dialogs.h"

namespace fw {

TfrmSampleFeeds::TfrmSampleFeeds(TDialogs& dialogs, const QStringList& yourFeeds, QWidget* parent)
    : TConfirmedDialog(dialogs, parent) {
  setObjectName("frmSampleFeeds");
  setWindowTitle(tr("Sample RSS feeds"));
  resize(687, 559);

  auto* panel3 = new QWidget;
  panel3->setObjectName("Panel3");
  auto* left = new QVBoxLayout(panel3);
  auto* lblSampleFeeds = new QLabel(tr("Sample Feeds"));
  left->addWidget(lblSampleFeeds);
  PageControl1_ = new QTabWidget;
  PageControl1_->setObjectName("PageControl1");
  PageControl1_->setUsesScrollButtons(false);
  PageControl1_->setAccessibleName(tr("Sample Feeds"));
  // Tab reaches the topics through the tab bar.
  PageControl1_->tabBar()->setAccessibleName(tr("Sample Feeds"));
  PageControl1_->tabBar()->setAccessibleDescription(tr("The topics of the sample feeds"));
  lblSampleFeeds->setBuddy(PageControl1_);
  // Each topic gets its own list widget. A double click goes through btnAddClick, so it is checked
  // for duplicates just like the Add button.
  for (const TSampleFeedTab& tab : SampleFeedCatalogue()) {
    auto* list = new QListWidget;
    list->setObjectName(QString("lb") + tab.caption);
    list->setAccessibleName(tr("Sample feeds: %1").arg(QString::fromUtf8(tab.caption)));
    list->setAccessibleDescription(
        tr("Sample feeds on this topic: select one and click Add to add it to your list"));
    for (const char* url : tab.urls) list->addItem(QString::fromLatin1(url));
    connect(list, &QListWidget::itemDoubleClicked, this, &TfrmSampleFeeds::btnAddClick);
    PageControl1_->addTab(list, tab.caption);
  }
  PageControl1_->setCurrentIndex(0);
  left->addWidget(PageControl1_);
  auto* btnAdd = new QPushButton(tr("&Add >>"));
  btnAdd->setObjectName("btnAdd");
  btnAdd->setToolTip(tr("Add the selected feed to your list of feeds"));
  // Add, Remove and Cancel are not auto-default, so Enter in the dialog presses OK, the one
  // default button, and not whichever button has focus.
  btnAdd->setAutoDefault(false);
  left->addWidget(btnAdd, 0, Qt::AlignRight);

  auto* panel2 = new QWidget;
  panel2->setObjectName("Panel2");
  // The right column keeps this width, and the left column's stretch factor of 1 below gives it
  // all the extra room when the dialog is resized.
  panel2->setFixedWidth(308);
  auto* right = new QVBoxLayout(panel2);
  auto* lblYourFeeds = new QLabel(tr("Your feeds"));
  right->addWidget(lblYourFeeds);
  lbYourFeeds_ = new QListWidget;
  lbYourFeeds_->setObjectName("lbYourFeeds");
  lbYourFeeds_->setToolTip(tr(
      "This shows the list of feeds that you have configured.  To add a feed to your list, select it in the "
      "left panel and click Add."));
  lbYourFeeds_->setAccessibleName(tr("Your feeds"));
  lbYourFeeds_->setAccessibleDescription(lbYourFeeds_->toolTip());
  lblYourFeeds->setBuddy(lbYourFeeds_);
  lbYourFeeds_->addItems(yourFeeds);
  right->addWidget(lbYourFeeds_);
  auto* btnRemove = new QPushButton(tr("&Remove"));
  btnRemove->setObjectName("btnRemove");
  btnRemove->setToolTip(tr("Remove the selected feed from your list of feeds"));
  btnRemove->setAutoDefault(false);
  right->addWidget(btnRemove, 0, Qt::AlignLeft);

  auto* panel1 = new QWidget;
  panel1->setObjectName("Panel1");
  panel1->setFixedHeight(55);
  auto* bottom = new QHBoxLayout(panel1);
  bottom->addStretch();
  auto* ok = new QPushButton(tr("&OK"));
  ok->setObjectName("Button1");
  ok->setDefault(true);
  auto* cancel = new QPushButton(tr("&Cancel"));
  cancel->setObjectName("Button2");
  cancel->setAutoDefault(false);
  bottom->addWidget(ok);
  bottom->addWidget(cancel);

  auto* columns = new QHBoxLayout;
  columns->addWidget(panel3, 1);
  columns->addWidget(panel2);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(columns, 1);
  layout->addWidget(panel1);

  connect(btnAdd, &QPushButton::clicked, this, &TfrmSampleFeeds::btnAddClick);
  connect(btnRemove, &QPushButton::clicked, this, &TfrmSampleFeeds::btnRemoveClick);
  connect(ok, &QPushButton::clicked, this, &TfrmSampleFeeds::Button1Click);
  connect(cancel, &QPushButton::clicked, this, &TfrmSampleFeeds::Button2Click);
}

// Rebuilt from the list widget on each call, so the order and text are exactly what the list shows
// now.
QStringList TfrmSampleFeeds::YourFeeds() const {
  QStringList urls;
  for (int i = 0; i < lbYourFeeds_->count(); ++i) urls.append(lbYourFeeds_->item(i)->text());
  return urls;
}

void TfrmSampleFeeds::btnAddClick() {
  auto* list = qobject_cast<QListWidget*>(PageControl1_->currentWidget());
  // When the catalogue has no tabs, currentWidget is null and so is the cast. A current item that
  // is no longer selected is ignored, so Add only acts on a visible selection.
  if (list == nullptr || list->currentItem() == nullptr || !list->currentItem()->isSelected()) return;
  const QString url = list->currentItem()->text();
  if (YourFeeds().contains(url, Qt::CaseSensitive)) {
    dialogs_.ShowMessage(this, tr("Feed is already in your list"));
    return;
  }
  lbYourFeeds_->addItem(url);
}

void TfrmSampleFeeds::btnRemoveClick() {
  QListWidgetItem* item = lbYourFeeds_->currentItem();
  if (item == nullptr || !item->isSelected()) return;
  // takeItem only detaches the item from the list; the delete frees it.
  delete lbYourFeeds_->takeItem(lbYourFeeds_->row(item));
}

}  // namespace fw
