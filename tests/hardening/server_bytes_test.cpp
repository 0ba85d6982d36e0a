// Whatever bytes a server sends, in its status line, its headers or its document's fields, feedwarden-scan
// writes only valid UTF-8 into the home folder, prints no control character, and a second pass reads back
// the same values it wrote (no value grows by being converted once more on every run).
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <map>
#include <mutex>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "core/cp1252.h"
#include "core/ini_profile.h"
#include "helpers/run_command.h"
#include "helpers/temp_dir.h"

namespace {

namespace fs = std::filesystem;

// Answers each request with the bytes the test chose for its path, exactly as given: an HTTP library would
// check or mend a status line or header that this test wants to send as it is.
class TRawServer {
 public:
  TRawServer() {
    listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (::bind(listener_, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
        ::listen(listener_, 16) != 0 ||
        ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
      ADD_FAILURE() << "cannot listen on 127.0.0.1";
      return;
    }
    port_ = ntohs(address.sin_port);
    thread_ = std::thread([this] { Serve(); });
  }
  ~TRawServer() {
    stop_ = true;
    ::shutdown(listener_, SHUT_RDWR);
    ::close(listener_);
    if (thread_.joinable()) thread_.join();
  }
  TRawServer(const TRawServer&) = delete;
  TRawServer& operator=(const TRawServer&) = delete;

  std::string Url(const std::string& path) const {
    return "http://127.0.0.1:" + std::to_string(port_) + path;
  }
  void Answer(const std::string& path, std::string bytes) {
    std::lock_guard lock(mutex_);
    answers_[path] = std::move(bytes);
  }

 private:
  void Serve() {
    while (!stop_) {
      const int client = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
      if (client < 0) continue;
      std::string request;
      char buf[4096];
      while (request.find("\r\n\r\n") == std::string::npos && request.size() < 65536) {
        const ssize_t n = ::read(client, buf, sizeof buf);
        if (n <= 0) break;
        request.append(buf, static_cast<size_t>(n));
      }
      const size_t space = request.find(' ');
      const std::string path = space == std::string::npos
                                   ? std::string()
                                   : request.substr(space + 1, request.find(' ', space + 1) - space - 1);
      std::string answer;
      {
        std::lock_guard lock(mutex_);
        const auto it = answers_.find(path);
        answer = it != answers_.end() ? it->second : "HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\n\r\n";
      }
      for (size_t sent = 0; sent < answer.size();) {
        const ssize_t n = ::write(client, answer.data() + sent, answer.size() - sent);
        if (n <= 0) break;
        sent += static_cast<size_t>(n);
      }
      ::close(client);
    }
  }

  int listener_ = -1;
  int port_ = 0;
  std::atomic<bool> stop_{false};
  std::thread thread_;
  std::mutex mutex_;
  std::map<std::string, std::string> answers_;
};

// Bytes a careless or hostile server might send: any byte at all, Latin-1 letters, pieces of UTF-8
// sequences, terminal controls, and their character references for the document's text.
std::string RandomBytes(std::mt19937& rng, size_t maxLength, bool inHeader) {
  static const std::vector<std::string> pieces = {
      "\xfc",         "\xe9",    "Caf\xc3\xa9", "\xc3",     "\xa9", "\xe2\x82",
      "\xf0\x9f\x98", "\x1b[2J", "\x07",        "\xc2\x9b", "\x85", "\xed\xa0\x80",
      "\xef\xbb\xbf", " ",       "a",           "Z",        "\t",   "&#27;",
      "&amp;#27;",    "&#x9b;",  "&auml;",      "\xff\xfe", "\""};
  std::string out;
  const size_t length = std::uniform_int_distribution<size_t>(0, maxLength)(rng);
  while (out.size() < length) {
    if (std::uniform_int_distribution<int>(0, 2)(rng) == 0) {
      const char c = static_cast<char>(std::uniform_int_distribution<int>(1, 255)(rng));
      // A header ends at a line break, a document's field at its markup (references are made on purpose).
      if (inHeader ? (c == '\r' || c == '\n') : (c == '<' || c == '>' || c == '&')) continue;
      out += c;
    } else {
      out += pieces[std::uniform_int_distribution<size_t>(0, pieces.size() - 1)(rng)];
    }
  }
  return out;
}

std::string Response(const std::string& statusLine, const std::vector<std::string>& headers,
                     const std::string& body) {
  std::string out = statusLine + "\r\n";
  for (const std::string& h : headers) out += h + "\r\n";
  out += "Content-Length: " + std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n" + body;
  return out;
}

struct TRun {
  int status = -1;
  std::string out;
  std::string err;
};

TRun RunScan(const fwtest::TTempDir& dir) {
  const std::string command = "FEEDWARDEN_HOME='" + dir.File("home") + "' XDG_RUNTIME_DIR='" + dir.Path() +
                              "' '" FEEDWARDEN_SCAN_BINARY "' 2>'" + dir.File("stderr.txt") + "'";
  const fwtest::TCommandOutput output = fwtest::RunCommand(command);
  return TRun{output.status, output.out, dir.Read("stderr.txt")};
}

// Control characters but for the line breaks and tabs that separate fields and lines.
bool HasControlCharacter(const std::string& text) {
  for (size_t i = 0; i < text.size(); ++i) {
    const auto u = static_cast<unsigned char>(text[i]);
    if ((u < 32 && u != '\n' && u != '\t') || u == 127) return true;
    if (u == 0xC2 && i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) >= 0x80 &&
        static_cast<unsigned char>(text[i + 1]) <= 0x9F)
      return true;
  }
  return false;
}

// Every file the program keeps in the home folder (temp/ holds downloads and pictures, which are bytes).
std::vector<std::string> StoredFiles(const fwtest::TTempDir& dir) {
  std::vector<std::string> files;
  for (const auto& entry : fs::recursive_directory_iterator(dir.File("home"))) {
    if (!entry.is_regular_file()) continue;
    const std::string path = entry.path().string();
    if (path.find("/temp/") != std::string::npos || path.ends_with(".lock")) continue;
    files.push_back(path);
  }
  return files;
}

constexpr int kFeeds = 12;

TEST(ServerBytes, EveryFileWrittenIsUtf8AndReadsBackTheSameValues) {
  for (const unsigned seed : {1u, 2u, 3u}) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 rng(seed);
    TRawServer server;
    std::string conf =
        "[main]\nfirstTime=false\ndownloadTimeoutSeconds=2\nkeywordSetCount=1\n"
        "keywordSet.0.name=Caf\xc3\xa9\nkeywordSet.0.keywords=Caf\xc3\xa9, \xc3\x84rger\n[rss]\nfeedCount=" +
        std::to_string(kFeeds) + "\n";
    for (int n = 0; n < kFeeds; ++n) {
      const std::string path = "/feed" + std::to_string(n) + ".xml";
      const std::string key = "feed." + std::to_string(n) + ".";
      conf += key + "url=" + server.Url(path) + "\n" + key + "showAllArticles=1\n" + key +
              "keywordSets=Caf\xc3\xa9\n";
      std::vector<std::string> headers = {
          "Last-Modified: " + RandomBytes(rng, 40, true), "ETag: " + RandomBytes(rng, 40, true),
          "Content-Type: application/rss+xml; charset=" + RandomBytes(rng, 20, true),
          "X-" + RandomBytes(rng, 10, true) + ": " + RandomBytes(rng, 60, true)};
      const std::string body =
          "<rss><channel><title>" + RandomBytes(rng, 80, false) + "</title><link>" +
          RandomBytes(rng, 60, false) + "</link><item><title>" + RandomBytes(rng, 120, false) +
          "</title><link>http://bytes.test/" + std::to_string(n) + RandomBytes(rng, 60, false) +
          "</link><guid>" + RandomBytes(rng, 60, false) + "</guid><description>" +
          RandomBytes(rng, 400, false) + "</description><enclosure url=\"" + RandomBytes(rng, 40, false) +
          "\" type=\"image/jpeg\"/></item></channel></rss>";
      switch (n % 4) {
        case 0:  // a feed, with a reason phrase of any bytes
          server.Answer(path, Response("HTTP/1.1 200 " + RandomBytes(rng, 40, true), headers, body));
          break;
        case 1:  // a failure: its status line is what the feed's last error says
          server.Answer(
              path, Response("HTTP/1.1 404 Nicht gef\xfcnden " + RandomBytes(rng, 40, true), headers, ""));
          break;
        case 2:
          server.Answer(path, Response("HTTP/1.1 503 " + RandomBytes(rng, 40, true),
                                       {"Retry-After: " + RandomBytes(rng, 20, true)}, ""));
          break;
        default:  // a redirect to an address of any bytes
          server.Answer(path,
                        Response("HTTP/1.1 301 Moved", {"Location: /" + RandomBytes(rng, 60, true)}, ""));
          break;
      }
    }
    fwtest::TTempDir dir;
    dir.Write("home/feedwarden.conf", conf);
    dir.Write("home/data/commonwords.dat", "THE\r\nFOR\r\n");

    std::string firstConf;
    for (int pass = 1; pass <= 2; ++pass) {
      SCOPED_TRACE("pass " + std::to_string(pass));
      const TRun run = RunScan(dir);
      EXPECT_EQ(run.status, 0) << run.err;
      EXPECT_TRUE(fw::IsValidUtf8(run.out));
      EXPECT_TRUE(fw::IsValidUtf8(run.err));
      EXPECT_FALSE(HasControlCharacter(run.out)) << run.out;
      EXPECT_FALSE(HasControlCharacter(run.err)) << run.err;
      for (const std::string& file : StoredFiles(dir)) {
        EXPECT_TRUE(fw::IsValidUtf8(fwtest::TTempDir::ReadFile(file))) << file;
      }
      fw::TIniProfile profile;
      profile.Load(dir.File("home/feedwarden.conf"));
      EXPECT_EQ(profile.ReadString("main", "keywordSet.0.name", ""), "Caf\xc3\xa9");
      EXPECT_EQ(profile.ReadString("rss", "feed.1.keywordSets", ""), "Caf\xc3\xa9");
      const std::string lastError = profile.ReadString("rss", "feed.1.lastError", "");
      EXPECT_NE(lastError.find("404 Nicht gef\xc3\xbcnden"), std::string::npos) << lastError;
      // What the feeds wrote reads back unchanged: the second pass, given the same answers, writes the
      // same values (the scan times aside).
      std::string values;
      for (int n = 0; n < kFeeds; ++n) {
        for (const char* key : {"title", "lastError", "keywordSets", "url"}) {
          values += profile.ReadString("rss", "feed." + std::to_string(n) + "." + key, "") + "\n";
        }
      }
      if (pass == 1) {
        firstConf = values;
      } else {
        EXPECT_EQ(values, firstConf);
      }
    }
  }
}

}  // namespace
