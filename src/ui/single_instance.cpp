#include "ui/single_instance.h"

#include <QDataStream>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QtEndian>

namespace fw {

namespace {
// A hand-over on the wire: 4 bytes of length (big-endian), then that many bytes of UTF-8 text.
constexpr int kLengthBytes = 4;
constexpr char kAnswer = '1';
constexpr char kRefusal = '0';
}  // namespace

TSingleInstanceServer::TSingleInstanceServer(QObject* parent)
    : QObject(parent), server_(new QLocalServer(this)) {
  server_->setSocketOptions(QLocalServer::UserAccessOption);
  connect(server_, &QLocalServer::newConnection, this, &TSingleInstanceServer::Accept);
}

TSingleInstanceServer::~TSingleInstanceServer() = default;

bool TSingleInstanceServer::Listen(const QString& path) {
  // Two copies started together must not both decide they are the first: the test and the listen happen
  // under a lock file beside the socket.
  QLockFile lock(path + ".lock");
  lock.setStaleLockTime(10000);
  if (!lock.tryLock(10000)) return false;
  // Listening with access options makes a fresh socket and renames it over the path, which would take the
  // place of a live copy: a copy that answers keeps its socket.
  if (FirstCopyListening(path)) return false;
  QLocalServer::removeServer(path);  // the socket of a copy that died
  return server_->listen(path);
}

void TSingleInstanceServer::Accept() {
  while (QLocalSocket* socket = server_->nextPendingConnection()) {
    connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
    connect(socket, &QLocalSocket::readyRead, this, [this, socket] { Read(socket); });
    if (socket->bytesAvailable() > 0) Read(socket);
  }
}

void TSingleInstanceServer::Read(QLocalSocket* socket) {
  if (socket->bytesAvailable() < kLengthBytes) return;
  char head[kLengthBytes];
  socket->peek(head, kLengthBytes);
  const quint32 length = qFromBigEndian<quint32>(head);
  if (length > static_cast<quint32>(kMaxHandOverBytes)) {
    socket->abort();  // not a hand-over of ours
    return;
  }
  if (socket->bytesAvailable() < kLengthBytes + static_cast<qint64>(length)) return;
  socket->read(kLengthBytes);
  const QString text = QString::fromUtf8(socket->read(length));
  socket->write(accepting_ ? &kAnswer : &kRefusal, 1);
  socket->flush();
  socket->disconnectFromServer();
  if (accepting_) emit HandOver(text);
}

bool FirstCopyListening(const QString& path) {
  QLocalSocket socket;
  socket.connectToServer(path);
  const bool connected = socket.waitForConnected(1000);
  socket.abort();
  return connected;
}

THandOverResult HandOverToFirstCopy(const QString& path, const QString& text, int timeoutMs) {
  QLocalSocket socket;
  socket.connectToServer(path);
  if (!socket.waitForConnected(timeoutMs)) return THandOverResult::NoFirstCopy;
  QByteArray utf8 = text.toUtf8();
  if (utf8.size() > TSingleInstanceServer::kMaxHandOverBytes)
    utf8.truncate(TSingleInstanceServer::kMaxHandOverBytes);
  char head[kLengthBytes];
  qToBigEndian<quint32>(static_cast<quint32>(utf8.size()), head);
  socket.write(head, kLengthBytes);
  socket.write(utf8);
  if (!socket.waitForBytesWritten(timeoutMs)) return THandOverResult::NoAnswer;
  while (socket.bytesAvailable() < 1) {
    if (!socket.waitForReadyRead(timeoutMs)) return THandOverResult::NoAnswer;
  }
  char answer = 0;
  socket.read(&answer, 1);
  if (answer == kRefusal) return THandOverResult::Refused;
  return answer == kAnswer ? THandOverResult::Delivered : THandOverResult::NoAnswer;
}

namespace {
// What was handed over, as the console message names it: with no address, the window.
struct THandedOver {
  const QString& text;
};
std::ostream& operator<<(std::ostream& out, const THandedOver& what) {
  if (what.text.isEmpty()) return out << "its window";
  return out << '"' << what.text.toStdString() << '"';
}
}  // namespace

int RunSecondCopy(const QString& path, const QString& text, int timeoutMs, std::ostream& err) {
  // With no address the hand-over is empty: the running copy only comes forward.
  switch (HandOverToFirstCopy(path, text, timeoutMs)) {
    case THandOverResult::Delivered:
      return 0;
    case THandOverResult::Refused:
      err << "Feedwarden is closing and did not take " << THandedOver{text}
          << "; start it again once it has closed.\n";
      return 1;
    case THandOverResult::NoAnswer:
      err << "Feedwarden is already running but did not answer; " << THandedOver{text}
          << " was not handed over to it.\n";
      return 1;
    case THandOverResult::NoFirstCopy:
      break;
  }
  err << "Feedwarden ended while this copy was handing it " << THandedOver{text} << "; start it again.\n";
  return 1;
}

}  // namespace fw
