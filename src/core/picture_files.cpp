/*
 * Builds and recognises the names of the files the program writes in its temp folder, and deletes
 * those files alone. Each numbered kind is a prefix and suffix pair that both makes a name and
 * matches one; picture names are checked apart because their extension varies.
 * DeleteTempFilesExcept walks the folder, leaves every name that matches none of these, and spares
 * the pictures whose numbers it is given.
 */
#include "core/picture_files.h"

#include <climits>

#include "core/file_util.h"
#include "core/text.h"

namespace fw {
namespace {

constexpr std::string_view kPicturePrefix = "image_";

// One of the numbered names: prefix, then one or more digits, then suffix.
struct TNumberedName {
  std::string_view prefix;
  std::string_view suffix;

  std::string With(uint64_t n) const {
    std::string name(prefix);
    name += std::to_string(n);
    name += suffix;
    return name;
  }
  bool Names(std::string_view name) const {
    // A length above prefix plus suffix means at least one digit lies between them, so feed-.xml
    // is refused.
    if (name.size() <= prefix.size() + suffix.size() || name.substr(0, prefix.size()) != prefix ||
        name.substr(name.size() - suffix.size()) != suffix) {
      return false;
    }
    const std::string_view digits = name.substr(prefix.size(), name.size() - prefix.size() - suffix.size());
    return digits.find_first_not_of("0123456789") == std::string_view::npos;
  }
};

constexpr TNumberedName kFeedDownload{"feed-", ".xml"};
constexpr TNumberedName kPictureDownload{"picture-", ".part"};
constexpr TNumberedName kCheckDownload{"check-", ".download"};
// With no prefix, any all-digit name ending in .xml, such as 12345.xml, counts as a kept document.
constexpr TNumberedName kKeptDocument{"", ".xml"};

}  // namespace

std::string FeedDownloadFileName(uint64_t n) {
  return kFeedDownload.With(n);
}
std::string PictureDownloadFileName(uint64_t n) {
  return kPictureDownload.With(n);
}
std::string CheckDownloadFileName(uint64_t n) {
  return kCheckDownload.With(n);
}
std::string KeptDocumentFileName(int64_t msTime) {
  // A negative time is named 0, as the number is written unsigned.
  return kKeptDocument.With(static_cast<uint64_t>(msTime < 0 ? 0 : msTime));
}

bool IsProgramTempFileName(std::string_view name) {
  return name == kFeedDocumentFileName || IsPictureFileName(name) || kFeedDownload.Names(name) ||
         kPictureDownload.Names(name) || kCheckDownload.Names(name) || kKeptDocument.Names(name);
}

bool IsPictureFileName(std::string_view name) {
  if (name.rfind(kPicturePrefix, 0) != 0) return false;
  size_t i = kPicturePrefix.size();
  const size_t digits = i;
  while (i < name.size() && name[i] >= '0' && name[i] <= '9') ++i;
  if (i == digits) return false;
  const std::string ext = UpperCase(name.substr(i));
  return ext.empty() || ext == ".JPG" || ext == ".JPEG" || ext == ".PNG" || ext == ".GIF" || ext == ".WEBP";
}

int32_t PictureNumber(std::string_view name) {
  if (!IsPictureFileName(name)) return 0;
  int64_t n = 0;
  for (size_t i = kPicturePrefix.size(); i < name.size() && name[i] >= '0' && name[i] <= '9'; ++i) {
    n = n * 10 + (name[i] - '0');
    // Stops before n can overflow; image_2147483647 and longer numbers also give 0.
    if (n >= INT32_MAX) return 0;
  }
  return static_cast<int32_t>(n);
}

std::set<int32_t> PictureNumbersIn(const std::string& dir) {
  std::set<int32_t> numbers;
  for (const std::string& name : ListPlainFiles(dir)) {
    if (const int32_t number = PictureNumber(name); number > 0) numbers.insert(number);
  }
  return numbers;
}

int DeleteTempFilesExcept(const std::string& tempDir, const std::set<int32_t>& spare) {
  int deleted = 0;
  for (const std::string& name : ListFilesAndLinks(tempDir)) {
    if (!IsProgramTempFileName(name)) continue;
    const int32_t number = PictureNumber(name);
    // Spared by number alone, whatever the extension; a name giving 0 is never spared.
    if (number > 0 && spare.count(number) != 0) continue;
    if (DeleteFile(JoinPath(tempDir, name))) ++deleted;
  }
  return deleted;
}

}  // namespace fw
