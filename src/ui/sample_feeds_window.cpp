#include "ui/sample_feeds_window.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

#include "core/sample_feeds.h"
#include "ui/dialogs.h"

namespace fw {

TfrmSampleFeeds::TfrmSampleFeeds(TDialogs& dialogs, const QStringList& yourFeeds, QWidget* parent)
    : TConfirmedDialog(dialogs, parent) {
  setObjectName("frmSampleFeeds");
  setWindowTitle("Sample RSS feeds");
  resize(687, 559);

  auto* panel3 = new QWidget;
  panel3->setObjectName("Panel3");
  auto* left = new QVBoxLayout(panel3);
  left->addWidget(new QLabel("Sample Feeds"));
  PageControl1_ = new QTabWidget;
  PageControl1_->setObjectName("PageControl1");
  PageControl1_->setUsesScrollButtons(false);
  for (const TSampleFeedTab& tab : SampleFeedCatalogue()) {
    auto* list = new QListWidget;
    list->setObjectName(QString("lb") + tab.caption);
    for (const char* url : tab.urls) list->addItem(QString::fromLatin1(url));
    connect(list, &QListWidget::itemDoubleClicked, this, &TfrmSampleFeeds::btnAddClick);
    PageControl1_->addTab(list, tab.caption);
  }
  PageControl1_->setCurrentIndex(0);
  left->addWidget(PageControl1_);
  auto* btnAdd = new QPushButton("&Add >>");
  btnAdd->setObjectName("btnAdd");
  btnAdd->setToolTip("Add the selected feed to your list of feeds");
  btnAdd->setAutoDefault(false);
  left->addWidget(btnAdd, 0, Qt::AlignRight);

  auto* panel2 = new QWidget;
  panel2->setObjectName("Panel2");
  panel2->setFixedWidth(308);
  auto* right = new QVBoxLayout(panel2);
  right->addWidget(new QLabel("Your feeds"));
  lbYourFeeds_ = new QListWidget;
  lbYourFeeds_->setObjectName("lbYourFeeds");
  lbYourFeeds_->setToolTip(
      "This shows the list of feeds that you have configured.  To add a feed to your list, select it in the "
      "left "
      "panel and click Add.");
  lbYourFeeds_->addItems(yourFeeds);
  right->addWidget(lbYourFeeds_);
  auto* btnRemove = new QPushButton("&Remove");
  btnRemove->setObjectName("btnRemove");
  btnRemove->setToolTip("Remove the selected feed from your list of feeds");
  btnRemove->setAutoDefault(false);
  right->addWidget(btnRemove, 0, Qt::AlignLeft);

  auto* panel1 = new QWidget;
  panel1->setObjectName("Panel1");
  panel1->setFixedHeight(55);
  auto* bottom = new QHBoxLayout(panel1);
  bottom->addStretch();
  auto* ok = new QPushButton("&OK");
  ok->setObjectName("Button1");
  ok->setDefault(true);
  auto* cancel = new QPushButton("Cancel");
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

QStringList TfrmSampleFeeds::YourFeeds() const {
  QStringList urls;
  for (int i = 0; i < lbYourFeeds_->count(); ++i) urls.append(lbYourFeeds_->item(i)->text());
  return urls;
}

void TfrmSampleFeeds::btnAddClick() {
  auto* list = qobject_cast<QListWidget*>(PageControl1_->currentWidget());
  if (list == nullptr || list->currentItem() == nullptr || !list->currentItem()->isSelected()) return;
  const QString url = list->currentItem()->text();
  if (YourFeeds().contains(url, Qt::CaseSensitive)) {
    dialogs_.ShowMessage(this, "Feed is already in your list");
    return;
  }
  lbYourFeeds_->addItem(url);
}

void TfrmSampleFeeds::btnRemoveClick() {
  QListWidgetItem* item = lbYourFeeds_->currentItem();
  if (item == nullptr || !item->isSelected()) return;
  delete lbYourFeeds_->takeItem(lbYourFeeds_->row(item));
}

}  // namespace fw
