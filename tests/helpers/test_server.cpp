/*
 * Supplies network fixtures for tests: a throwaway certificate authority with a matching and a
 * wrong-host server certificate, an HTTP or HTTPS server on a loopback port, and a minimal proxy
 * that checks Basic credentials. The server and the proxy each run on a thread of their own and
 * record request lines under a mutex, which Requests copies out. Start must be called on the
 * server before Url is used, and the destructors stop and join the threads.
 */
#include "helpers/test_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <stdexcept>

namespace fwtest {
namespace {

// All output is discarded, and any nonzero exit status throws so that a broken setup fails the
// test at once.
void Run(const std::string& command) {
  if (std::system((command + " >/dev/null 2>&1").c_str()) != 0) {
    throw std::runtime_error("test setup failed: " + command);
  }
}

// Standard base64 with '=' padding: val carries the bits not yet emitted, and bits counts how many
// are waiting beyond one sextet. For "ab", the 16 bits give two full sextets, the leftover 4 bits
// are padded with zero bits into a third, and one '=' completes "YWI=".
std::string Base64(const std::string& in) {
  static const char* kTable = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  int val = 0;
  int bits = -6;
  for (unsigned char c : in) {
    val = (val << 8) + c;
    bits += 8;
    while (bits >= 0) {
      out += kTable[(val >> bits) & 0x3F];
      bits -= 6;
    }
  }
  if (bits > -6) out += kTable[((val << 8) >> (bits + 8)) & 0x3F];
  while (out.size() % 4) out += '=';
  return out;
}

}  // namespace

TTestCertificates::TTestCertificates(const std::string& dir) {
  caFile = dir + "/ca.crt";
  serverCert = dir + "/server.crt";
  serverKey = dir + "/server.key";
  wrongHostCert = dir + "/wrong.crt";
  wrongHostKey = dir + "/wrong.key";
  // Each key is an unencrypted P-256 elliptic-curve key.
  const std::string ec = "-newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes";
  Run("openssl req -x509 " + ec + " -keyout " + dir + "/ca.key -out " + caFile +
      " -days 2 -subj '/CN=Feedwarden Test CA'");
  // Each certificate is signed by the test CA, with its subjectAltName taken from an extension
  // file written beside it.
  const auto issue = [&](const std::string& name, const std::string& san) {
    std::ofstream(dir + "/" + name + ".ext") << "subjectAltName=" << san << "\n";
    Run("openssl req " + ec + " -keyout " + dir + "/" + name + ".key -out " + dir + "/" + name +
        ".csr -subj '/CN=" + name + "'");
    Run("openssl x509 -req -in " + dir + "/" + name + ".csr -CA " + caFile + " -CAkey " + dir +
        "/ca.key -CAcreateserial -out " + dir + "/" + name + ".crt -days 2 -extfile " + dir + "/" + name +
        ".ext");
  };
  issue("server", "IP:127.0.0.1,DNS:localhost");
  issue("wrong", "DNS:wrong.example");
}

TTestServer::TTestServer() : server_(std::make_unique<httplib::Server>()) {}

TTestServer::TTestServer(const std::string& certFile, const std::string& keyFile)
    : server_(std::make_unique<httplib::SSLServer>(certFile.c_str(), keyFile.c_str())), tls_(true) {}

void TTestServer::Start() {
  // The recording hook is installed only if recordRequests_ is set before Start. It returns
  // Unhandled so that normal routing still answers the request.
  if (recordRequests_) {
    server_->set_pre_routing_handler([this](const httplib::Request& req, httplib::Response&) {
      std::lock_guard lock(mutex_);
      requests_.push_back(req.method + " " + req.target);
      return httplib::Server::HandlerResponse::Unhandled;
    });
  }
  // Binding to any free port on the loopback address only.
  port_ = server_->bind_to_any_port("127.0.0.1");
  if (port_ <= 0) throw std::runtime_error("test server could not bind");
  thread_ = std::thread([this] { server_->listen_after_bind(); });
  // stop() does nothing before the server runs, so a test that makes no request would hang in the destructor.
  while (!server_->is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

TTestServer::~TTestServer() {
  // stop() ends listen_after_bind, which lets the thread be joined.
  server_->stop();
  if (thread_.joinable()) thread_.join();
}

std::string TTestServer::Url(const std::string& path) const {
  return std::string(tls_ ? "https" : "http") + "://127.0.0.1:" + std::to_string(port_) + path;
}

std::vector<std::string> TTestServer::Requests() const {
  std::lock_guard lock(mutex_);
  return requests_;
}

// expected_ is the exact Proxy-Authorization value the proxy accepts.
TTestProxy::TTestProxy(std::string user, std::string password)
    : expected_("Basic " + Base64(user + ":" + password)) {
  listenFd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // Port 0 lets the kernel choose a free port, which getsockname then reads back.
  addr.sin_port = 0;
  if (::bind(listenFd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
      ::listen(listenFd_, 8) != 0) {
    throw std::runtime_error("test proxy could not listen");
  }
  socklen_t len = sizeof addr;
  ::getsockname(listenFd_, reinterpret_cast<sockaddr*>(&addr), &len);
  port_ = ntohs(addr.sin_port);
  thread_ = std::thread([this] { Serve(); });
}

TTestProxy::~TTestProxy() {
  // Serve sees stop_ within its 100 ms poll timeout, and shutdown makes any pending accept fail.
  stop_ = true;
  ::shutdown(listenFd_, SHUT_RDWR);
  thread_.join();
  ::close(listenFd_);
}

std::vector<std::string> TTestProxy::Requests() const {
  std::lock_guard lock(mutex_);
  return requests_;
}

// Connections are served one at a time. Each request is read until the end of its headers, two
// seconds of silence, or the peer closing the connection.
void TTestProxy::Serve() {
  while (!stop_) {
    pollfd p{listenFd_, POLLIN, 0};
    if (::poll(&p, 1, 100) <= 0) continue;
    const int fd = ::accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) continue;
    std::string request;
    char buf[4096];
    while (request.find("\r\n\r\n") == std::string::npos) {
      pollfd q{fd, POLLIN, 0};
      if (::poll(&q, 1, 2000) <= 0) break;
      const ssize_t n = ::read(fd, buf, sizeof buf);
      if (n <= 0) break;
      request.append(buf, static_cast<size_t>(n));
    }
    const std::string line = request.substr(0, request.find("\r\n"));
    std::string auth;
    // The header name is matched case-sensitively with exactly one space after the colon; 23 is
    // the length of the searched text, so from points at the value.
    const size_t at = request.find("\r\nProxy-Authorization: ");
    if (at != std::string::npos) {
      const size_t from = at + 23;
      auth = request.substr(from, request.find("\r\n", from) - from);
    }
    {
      std::lock_guard lock(mutex_);
      // Each entry is the request line, " | ", and the credential, which is empty when none was
      // sent.
      requests_.push_back(line + " | " + auth);
    }
    const std::string body = auth == expected_ ? "through the proxy" : "";
    // The right credentials get a 200 with a fixed body, and anything else gets a 407 with a Basic
    // challenge. Every connection is closed after this single reply.
    const std::string response =
        auth == expected_
            ? "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(body.size()) +
                  "\r\nConnection: close\r\n\r\n" + body
            : "HTTP/1.1 407 Proxy Authentication Required\r\nProxy-Authenticate: Basic realm=\"t\"\r\n"
              "Content-Length: 0\r\nConnection: close\r\n\r\n";
    [[maybe_unused]] const ssize_t sent = ::write(fd, response.data(), response.size());
    ::close(fd);
  }
}

}  // namespace fwtest
