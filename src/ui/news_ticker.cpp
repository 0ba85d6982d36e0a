#include "ui/news_ticker.h"

#include <QApplication>
#include <QCloseEvent>
#include <QEventLoop>
#include <QFontMetrics>
#include <QLabel>
#include <QScreen>
#include <QThread>
#include <QTimer>
#include <chrono>
#include <cmath>

#include "core/memory_status.h"
#include "ui/qt_frontend.h"
#include "ui/ticker_layout.h"

namespace fw {

TfrmNewsTicker::TfrmNewsTicker(TAppState& state, QWidget* mainWindow, std::string memInfoPath)
    : QWidget(nullptr, Qt::Tool | Qt::WindowStaysOnTopHint),
      state_(state),
      memInfoPath_(std::move(memInfoPath)) {
  setObjectName("frmNewsTicker");
  setWindowTitle(tr("News ticker"));
  setAutoFillBackground(true);
  noNewUnread_ = tr("No new unread articles   ").toStdString();
  noUnread_ = tr("No unread articles   ").toStdString();
  resize(304, 66);
  QFont font;
  font.setFamily(QStringLiteral("Courier New"));
  font.setStyleHint(QFont::TypeWriter);
  font.setPointSize(std::max(1, state_.config.settings.fontSize));
  auto makeLabel = [&](const char* name, int left) {
    auto* label = new QLabel(this);
    label->setObjectName(name);
    label->setTextFormat(Qt::PlainText);  // titles come from feeds
    label->setFont(font);
    label->setStyleSheet(QStringLiteral("color: black; background: transparent;"));
    label->setText(QStringLiteral(" "));
    label->adjustSize();
    label->move(left, 16);
    return label;
  };
  label1_ = makeLabel("Label1", 24);
  label2_ = makeLabel("Label2", 120);

  resize(width(), static_cast<int>(std::lround(label1_->height() * 1.3)));
  parentWindow_ = mainWindow;
  PlaceAtBottomEdge(mainWindow);
  // Coming back after a dialog, the ticker must not take the keyboard from the window the user is in.
  setAttribute(Qt::WA_ShowWithoutActivating);
  label1_->move(width(), label1_->y());
  label2_->move(3 * width(), label2_->y());
  Publish();
  FormResize();
  if (const auto memory = ReadMemoryStatus(memInfoPath_)) totalMemoryMB_ = memory->totalMB;

  running_ = true;
  thread_.reset(QThread::create([this] { TickerLoop(); }));
  thread_->start(QThread::LowPriority);
}

TfrmNewsTicker::~TfrmNewsTicker() {
  StopTicker();
}

void TfrmNewsTicker::StopTicker() {
  terminate_ = true;
  // The thread's steps run on this thread, so the wait keeps serving them; the user's input waits.
  while (running_) {
    QEventLoop pause;
    QTimer::singleShot(20, &pause, &QEventLoop::quit);
    pause.exec(QEventLoop::ExcludeUserInputEvents);
  }
  if (thread_) thread_->wait();
}

void TfrmNewsTicker::PlaceAtBottomEdge(QWidget* mainWindow) {
  QScreen* screen = mainWindow != nullptr ? mainWindow->screen() : nullptr;
  if (screen == nullptr) screen = QGuiApplication::primaryScreen();
  if (screen == nullptr) return;
  // The window's frame (its caption) counts: the whole window sits on the edge.
  const QRect area = screen->availableGeometry();
  const QRect frame = frameGeometry();
  move(area.center().x() - frame.width() / 2, area.bottom() + 1 - frame.height());
}

void TfrmNewsTicker::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // A ticker back after a dialog stays where it was.
  if (placed_) return;
  placed_ = true;
  PlaceAtBottomEdge(parentWindow_);
  // A window manager frames the window after it is shown, and the frame's caption counts: placed again once
  // the frame is known.
  QTimer::singleShot(kFramedAfterMs, this, [this] { PlaceAtBottomEdge(parentWindow_); });
}

void TfrmNewsTicker::KeepClearOfDialogs() {
  const bool dialogOpen = QApplication::activeModalWidget() != nullptr;
  if (dialogOpen && isVisible()) {
    hiddenForDialog_ = true;
    hide();
  } else if (!dialogOpen && hiddenForDialog_) {
    hiddenForDialog_ = false;
    show();
  }
}

void TfrmNewsTicker::closeEvent(QCloseEvent* event) {
  StopTicker();
  event->accept();
}

void TfrmNewsTicker::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  FormResize();
}

void TfrmNewsTicker::FormResize() {
  const int top = height() / 2 - label1_->height() / 2;
  label1_->move(label1_->x(), top);
  label2_->move(label2_->x(), top);
  // Enough characters of the ticker font to fill the window: each text is built a little longer than that.
  const QFontMetrics metrics(label1_->font());
  int chars = 1;
  while (metrics.horizontalAdvance(QString(chars, QLatin1Char('O'))) < width()) ++chars;
  windowChars_ = chars;
  windowWidth_ = width();
}

void TfrmNewsTicker::Publish() {
  label1Left_ = label1_->x();
  label2Left_ = label2_->x();
  windowWidth_ = width();
}

void TfrmNewsTicker::TickerLoop() {
  using Clock = std::chrono::steady_clock;
  while (!terminate_) {
    const auto t0 = Clock::now();
    // A label's left edge has just reached the right edge of the window: its next text is built now.
    const int width = windowWidth_;
    const bool forLabel1 = width == label1Left_;
    const bool forLabel2 = !forLabel1 && width == label2Left_;
    if (forLabel1 || forLabel2) {
      mode_ = OtherTickerMode(mode_);
      std::string text;
      TAlertFilter filter;
      {
        TLock lock(state_.config.lock);
        filter = TAlertFilter::Of(state_.config.settings, state_.config.feeds);
      }
      {
        // Only the reading is locked: the lock is never held while waiting for the main thread.
        TLock lock(state_.articleList.lock);
        text = BuildTickerText(state_.articleList.articles, mode_, nextArticle_, windowChars_, filter);
      }
      if (text.empty()) text = mode_ == TTickerMode::NewUnread ? noNewUnread_ : noUnread_;
      TLock lock(textLock_);
      (forLabel1 ? label1Text_ : label2Text_) = std::move(text);
    }
    // The step's own work is taken off the pause, to hold the pace of one pixel per step.
    const auto rest = std::chrono::milliseconds(kStepMs) -
                      std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - t0);
    if (rest.count() > 0) QThread::msleep(static_cast<unsigned long>(rest.count()));
    if (terminate_) break;
    QMetaObject::invokeMethod(
        this, [this] { TickerStep(); }, Qt::BlockingQueuedConnection);
  }
  running_ = false;
}

void TfrmNewsTicker::SetLabelText(QLabel* label, const std::string& text) {
  const QString shown = ToQString(text);
  if (label->text() == shown) return;
  label->setText(shown);
  label->adjustSize();
}

void TfrmNewsTicker::TickerStep() {
  std::string text1;
  std::string text2;
  {
    TLock lock(textLock_);
    text1 = label1Text_;
    text2 = label2Text_;
  }
  SetLabelText(label1_, text1);
  SetLabelText(label2_, text2);
  const QFontMetrics metrics(label1_->font());
  const TTickerLabels labels =
      StepTickerLabels({label1_->x(), label2_->x()}, metrics.horizontalAdvance(ToQString(text1)),
                       metrics.horizontalAdvance(ToQString(text2)), width());
  label1_->move(labels.left1, label1_->y());
  label2_->move(labels.left2, label2_->y());
  Publish();
  KeepClearOfDialogs();
  if (labels.left1 % 5 == 0) ShowMemoryUse();
}

void TfrmNewsTicker::ShowMemoryUse() {
  const auto memory = ReadMemoryStatus(memInfoPath_);
  // Without a readable total there is no percentage to show; the caption keeps what it has.
  if (!memory || totalMemoryMB_ <= 0) return;
  const int percent = MemoryUsePercent(totalMemoryMB_, memory->availableMB);
  setWindowTitle(tr("News Ticker, memory %1% used").arg(percent));
  QPalette colours = palette();
  colours.setColor(QPalette::Window,
                   MemoryUseAlarming(percent) ? QColor(Qt::red) : QWidget::palette().color(QPalette::Button));
  setPalette(colours);
}

}  // namespace fw
