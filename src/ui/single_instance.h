// The one-copy rule: the first copy listens on a per-user local socket; a later copy hands it its text.
#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <ostream>

class QLocalServer;
class QLocalSocket;

namespace fw {

// The first copy's side. Each hand-over is one text, at most kMaxHandOverBytes of UTF-8, answered with
// one byte once it has arrived whole, so the second copy can end at once.
class TSingleInstanceServer : public QObject {
  Q_OBJECT
 public:
  static constexpr int kMaxHandOverBytes = 64 * 1024;

  explicit TSingleInstanceServer(QObject* parent = nullptr);
  ~TSingleInstanceServer() override;
  // Listens on path, reachable by this user only. A socket left behind by a copy that died is replaced;
  // false when a live copy answers there, or the socket cannot be made.
  bool Listen(const QString& path);
  // While not accepting (the program is closing), a hand-over is answered with a refusal and not passed on,
  // so the second copy can say so instead of reporting success for a feed that would be lost.
  void SetAccepting(bool accepting) { accepting_ = accepting; }

 signals:
  void HandOver(const QString& text);

 private:
  void Accept();
  void Read(QLocalSocket* socket);
  QLocalServer* server_;
  bool accepting_ = true;
};

enum class THandOverResult {
  NoFirstCopy,  // nobody listens: this copy is the first
  Delivered,    // the first copy took the text
  Refused,      // the first copy is closing and did not take it
  NoAnswer,     // something listens but did not take the text in time
};

// The second copy's side: sends text to the copy listening on path and waits up to timeoutMs for its answer.
THandOverResult HandOverToFirstCopy(const QString& path, const QString& text, int timeoutMs);

// True when a copy listens on path (a second copy with nothing to hand over only says so).
bool FirstCopyListening(const QString& path);

// What a second copy does with the text of its command line: hands it over, and with no text an empty
// hand-over, which brings the running copy's window forward. A copy that did not take it is reported on err.
// Returns the second copy's exit code (0 when the hand-over was delivered, 1 otherwise).
int RunSecondCopy(const QString& path, const QString& text, int timeoutMs, std::ostream& err);

}  // namespace fw
