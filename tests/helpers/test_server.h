// Servers for network tests, all on 127.0.0.1: an HTTP or HTTPS server (cpp-httplib), a test certificate
// authority, and a small forwarding proxy that demands credentials.
#pragma once

#include <httplib.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace fwtest {

// A certificate authority made for one test run, with a certificate for 127.0.0.1 and one for another host.
class TTestCertificates {
 public:
  explicit TTestCertificates(const std::string& dir);
  std::string caFile, serverCert, serverKey, wrongHostCert, wrongHostKey;
};

class TTestServer {
 public:
  TTestServer();                                                         // plain HTTP
  TTestServer(const std::string& certFile, const std::string& keyFile);  // HTTPS
  ~TTestServer();
  TTestServer(const TTestServer&) = delete;
  TTestServer& operator=(const TTestServer&) = delete;

  // Register routes before Start.
  httplib::Server& Routes() { return *server_; }
  void Start();
  int Port() const { return port_; }
  std::string Url(const std::string& path) const;
  // Request lines seen so far ("GET /a" ...), raw target as sent by the client.
  std::vector<std::string> Requests() const;
  // Call before Start: a server answering for hours (long runs, benchmarks) keeps no list of request lines,
  // which would otherwise grow with every request and show up in the memory of the process measured.
  void KeepNoRequestLines() { recordRequests_ = false; }

 private:
  std::unique_ptr<httplib::Server> server_;
  std::thread thread_;
  int port_ = 0;
  bool tls_ = false;
  bool recordRequests_ = true;
  mutable std::mutex mutex_;
  std::vector<std::string> requests_;
};

// Serves path as a feed that sends "<" once a second for a minute: started is set once the first byte is
// on its way, and the route ends early when stop is set (so that the server can shut down).
inline void AddTricklingRoute(httplib::Server& routes, const std::string& path, std::atomic<bool>& started,
                              const std::atomic<bool>& stop) {
  routes.Get(path, [&started, &stop](const httplib::Request&, httplib::Response& res) {
    res.set_chunked_content_provider("application/rss+xml",
                                     [&started, &stop](size_t, httplib::DataSink& sink) {
                                       for (int i = 0; i < 60 && !stop; ++i) {
                                         started = true;
                                         if (!sink.write("<", 1)) return false;
                                         std::this_thread::sleep_for(std::chrono::seconds(1));
                                       }
                                       sink.done();
                                       return true;
                                     });
  });
}

// Answers every request itself (as if it had fetched it) when it carries the expected proxy credentials,
// and 407 otherwise. Records each request line and Proxy-Authorization header.
class TTestProxy {
 public:
  TTestProxy(std::string user, std::string password);
  ~TTestProxy();
  int Port() const { return port_; }
  std::vector<std::string> Requests() const;

 private:
  void Serve();
  std::string expected_;
  int listenFd_ = -1;
  int port_ = 0;
  std::atomic<bool> stop_{false};
  std::thread thread_;
  mutable std::mutex mutex_;
  std::vector<std::string> requests_;
};

}  // namespace fwtest
