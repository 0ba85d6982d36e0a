#include "core/file_util.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <random>
#include <string>
#include <system_error>

#include "core/errors.h"

namespace fw {
namespace fs = std::filesystem;

namespace {

std::string ErrnoText(int err) {
  return std::strerror(err);
}

// The temporary of a save is "." + the file's name + this; mkstemp replaces the X's with letters and digits.
constexpr std::string_view kTemporarySuffix = ".XXXXXX";

// The name of the file a name of our temporaries belongs to, or empty when it is not one.
std::string_view TemporaryTarget(std::string_view name) {
  if (name.size() < 1 + 1 + kTemporarySuffix.size() || name.front() != '.') return {};
  const size_t dot = name.size() - kTemporarySuffix.size();
  if (name[dot] != '.') return {};
  for (const char c : name.substr(dot + 1)) {
    const bool alnum = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
    if (!alnum) return {};
  }
  return name.substr(1, dot - 1);
}

// Replaces the last six characters of a temporary's path (its X's) by random letters and digits.
void FillTemporaryLetters(std::string& path) {
  static constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  thread_local std::mt19937_64 random{std::random_device{}()};
  for (size_t i = path.size() - (kTemporarySuffix.size() - 1); i < path.size(); ++i) {
    path[i] = kLetters[random() % (sizeof kLetters - 1)];
  }
}

// Writes all of data to fd, retrying short writes.
bool WriteAll(int fd, std::string_view data) {
  while (!data.empty()) {
    const ssize_t n = ::write(fd, data.data(), data.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    data.remove_prefix(static_cast<size_t>(n));
  }
  return true;
}

}  // namespace

bool FileExists(const std::string& path) {
  std::error_code ec;
  return fs::is_regular_file(path, ec);
}

namespace {

// Reads an open file to its end into content and closes it; more than maxBytes (when not negative) fails
// with "it is larger than ..." (a file that grows while it is read is held to the bound too).
void ReadOpenFile(int fd, const std::string& path, int64_t maxBytes, std::string& content) {
  const auto fail = [&](const std::string& why) {
    ::close(fd);
    throw EInOutError("Cannot read file \"" + path + "\". " + why);
  };
  char buf[1 << 16];
  while (true) {
    const ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0) {
      if (errno == EINTR) continue;
      fail(ErrnoText(errno));
    }
    if (n == 0) break;
    if (maxBytes >= 0 && static_cast<int64_t>(content.size()) + n > maxBytes) {
      fail("it is larger than " + std::to_string(maxBytes >> 20) + " MiB");
    }
    content.append(buf, static_cast<size_t>(n));
  }
  ::close(fd);
}

}  // namespace

bool ReadFileToString(const std::string& path, std::string& content) {
  content.clear();
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    if (errno == ENOENT || errno == ENOTDIR) return false;
    throw EInOutError("Cannot open file \"" + path + "\". " + ErrnoText(errno));
  }
  struct stat st {};
  if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0) {
    content.reserve(static_cast<size_t>(st.st_size));
  }
  ReadOpenFile(fd, path, -1, content);
  return true;
}

bool ReadRegularFile(const std::string& path, int64_t maxBytes, std::string& content) {
  content.clear();
  // Not blocking: opening a pipe for reading would otherwise wait for a writer.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    if (errno == ENOENT || errno == ENOTDIR) return false;
    throw EInOutError("Cannot open file \"" + path + "\". " + ErrnoText(errno));
  }
  struct stat st {};
  std::string why;
  if (::fstat(fd, &st) != 0) {
    why = ErrnoText(errno);
  } else if (!S_ISREG(st.st_mode)) {
    why = "it is not a regular file";
  } else if (st.st_size > maxBytes) {
    why = "it is larger than " + std::to_string(maxBytes >> 20) + " MiB";
  }
  if (!why.empty()) {
    ::close(fd);
    throw EInOutError("Cannot read file \"" + path + "\". " + why);
  }
  content.reserve(static_cast<size_t>(st.st_size));
  ReadOpenFile(fd, path, maxBytes, content);
  return true;
}

void WriteFileAtomically(const std::string& path, std::string_view content, unsigned mode) {
  const fs::path target(path);
  const fs::path dir = target.has_parent_path() ? target.parent_path() : fs::path(".");
  std::string name = ".";
  name.append(target.filename().string()).append(kTemporarySuffix);
  std::string tmpl = (dir / name).string();
  // Created with its final permission bits, which the kernel cuts by the umask: reading the umask would
  // mean setting it, for the whole process, while other threads create files.
  int fd = -1;
  for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
    FillTemporaryLetters(tmpl);
    fd = ::open(tmpl.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, static_cast<mode_t>(mode));
    if (fd < 0 && errno != EEXIST) break;
  }
  if (fd < 0) throw EInOutError("Cannot create file \"" + path + "\". " + ErrnoText(errno));
  const auto fail = [&](const char* what) {
    const int err = errno;
    ::close(fd);
    ::unlink(tmpl.c_str());
    throw EInOutError(std::string(what) + " \"" + path + "\". " + ErrnoText(err));
  };
  if (!WriteAll(fd, content)) fail("Cannot write file");
  if (::fsync(fd) != 0) fail("Cannot write file");
  if (::close(fd) != 0) {
    const int err = errno;
    ::unlink(tmpl.c_str());
    throw EInOutError("Cannot write file \"" + path + "\". " + ErrnoText(err));
  }
  if (::rename(tmpl.c_str(), path.c_str()) != 0) {
    const int err = errno;
    ::unlink(tmpl.c_str());
    throw EInOutError("Cannot replace file \"" + path + "\". " + ErrnoText(err));
  }
  // Make the rename itself durable.
  const int dfd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dfd >= 0) {
    ::fsync(dfd);
    ::close(dfd);
  }
}

void ReplaceFilesTogether(const std::vector<TFileReplacement>& files) {
  // Both names have the form of a save's temporary, so whatever a crash leaves is removed at a later start.
  const auto beside = [](const std::string& path, const char* tag) {
    const fs::path p(path);
    return (p.parent_path() / ("." + p.filename().string() + "." + tag)).string();
  };
  std::vector<std::string> staged;
  const auto dropStaged = [&staged] {
    for (const std::string& path : staged) ::unlink(path.c_str());
  };
  try {
    for (const TFileReplacement& file : files) {
      staged.push_back(beside(file.path, "STAGED"));
      WriteFileAtomically(staged.back(), file.content);
    }
  } catch (const EError&) {
    dropStaged();
    throw;
  }
  // The version each file had is kept under a second name (a hard link) until all are in place.
  struct TSwapped {
    std::string former;
    bool existed;
  };
  std::vector<TSwapped> swapped;
  for (size_t i = 0; i < files.size(); ++i) {
    const std::string& path = files[i].path;
    const std::string former = beside(path, "FORMER");
    ::unlink(former.c_str());
    struct stat st {};
    const bool existed = ::lstat(path.c_str(), &st) == 0;
    const bool kept = !existed || ::link(path.c_str(), former.c_str()) == 0;
    if (!kept || ::rename(staged[i].c_str(), path.c_str()) != 0) {
      const int err = errno;
      if (kept && existed) ::unlink(former.c_str());
      for (size_t j = swapped.size(); j-- > 0;) {
        const std::string& back = files[j].path;
        if (swapped[j].existed) {
          ::rename(swapped[j].former.c_str(), back.c_str());
        } else {
          ::unlink(back.c_str());
        }
      }
      dropStaged();
      throw EInOutError("Cannot replace file \"" + path + "\". " + ErrnoText(err));
    }
    swapped.push_back(TSwapped{former, existed});
  }
  for (size_t i = 0; i < files.size(); ++i) {
    const int dfd = ::open(fs::path(files[i].path).parent_path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dfd >= 0) {
      ::fsync(dfd);
      ::close(dfd);
    }
    if (!swapped[i].existed) continue;
    const std::string& to = files[i].previousTo;
    if (to.empty() || ::rename(swapped[i].former.c_str(), to.c_str()) != 0)
      ::unlink(swapped[i].former.c_str());
  }
}

std::string SetFileAside(const std::string& path) {
  std::string target = path + ".damaged";
  for (int n = 1; FileExists(target); ++n) target = path + ".damaged." + std::to_string(n);
  if (::rename(path.c_str(), target.c_str()) != 0) return "";
  return target;
}

int RemoveStaleTemporaries(const std::string& dir, std::string_view onlyFor, long minAgeSeconds) {
  const time_t now = ::time(nullptr);
  int removed = 0;
  std::error_code ec;
  for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    const std::string_view target = TemporaryTarget(name);
    if (target.empty() || (!onlyFor.empty() && target != onlyFor)) continue;
    // lstat: a link or folder of that name is not ours.
    struct stat st {};
    if (::lstat(it->path().c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
    if (now - st.st_mtime < minAgeSeconds) continue;
    removed += ::unlink(it->path().c_str()) == 0;
  }
  return removed;
}

bool DeleteFile(const std::string& path) {
  return ::unlink(path.c_str()) == 0;
}

bool CreateDirectories(const std::string& path) {
  std::error_code ec;
  fs::create_directories(path, ec);
  return fs::is_directory(path, ec);
}

std::vector<std::string> ListPlainFiles(const std::string& dir) {
  std::vector<std::string> names;
  std::error_code ec;
  for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
    std::error_code typeEc;
    if (it->is_regular_file(typeEc)) names.push_back(it->path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

std::vector<std::string> ListFilesAndLinks(const std::string& dir) {
  std::vector<std::string> names;
  std::error_code ec;
  for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
    std::error_code typeEc;
    const fs::file_status status = it->symlink_status(typeEc);
    if (!typeEc && (fs::is_regular_file(status) || fs::is_symlink(status))) {
      names.push_back(it->path().filename().string());
    }
  }
  std::sort(names.begin(), names.end());
  return names;
}

std::string JoinPath(std::string_view dir, std::string_view name) {
  std::string out(dir);
  if (!out.empty() && out.back() != '/') out += '/';
  out.append(name);
  return out;
}

}  // namespace fw
