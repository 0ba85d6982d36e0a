// The files the program writes in the temp folder: their names, the pictures' numbers, and the clean-up that
// removes them and nothing else.
#pragma once

#include <cstdint>
#include <set>
#include <string>
#include <string_view>

namespace fw {

// The names of the files a scan writes in temp/ beside the pictures. The clean-up recognises the program's
// files by these names alone: temp/ may be a link to a folder that holds the user's own files.
// The feed document being read.
inline constexpr const char* kFeedDocumentFileName = "temp.xml";
// The n-th feed downloaded ahead of its scan in one pass: feed-<n>.xml.
std::string FeedDownloadFileName(uint64_t n);
// The n-th picture download of a round, before it gets its picture name: picture-<n>.part.
std::string PictureDownloadFileName(uint64_t n);
// The n-th check of an address the user typed: check-<n>.download.
std::string CheckDownloadFileName(uint64_t n);
// The copy of a feed document kept with saveXml, named by the ms-time of the copy: <ms-time>.xml.
std::string KeptDocumentFileName(int64_t msTime);
// Whether a name in temp/ is one of the above or a picture's (IsPictureFileName).
bool IsProgramTempFileName(std::string_view name);

// Whether a file name in temp/ is one of a downloaded picture: image_<digits>, then nothing or .jpg, .jpeg,
// .png, .gif or .webp in any letter case.
bool IsPictureFileName(std::string_view name);
// The number of a picture file's name (IsPictureFileName), or 0 when it is none or its number does not fit
// an int32_t.
int32_t PictureNumber(std::string_view name);
// The numbers of the picture files in dir.
std::set<int32_t> PictureNumbersIn(const std::string& dir);

// Deletes the program's files of tempDir (IsProgramTempFileName) except the pictures whose numbers spare
// holds (whatever their extensions); anything else there is the user's and stays. No link is followed: a
// link with a program's name goes itself, never what it points to. A file that cannot be deleted (in use)
// stays. Returns how many it deleted.
int DeleteTempFilesExcept(const std::string& tempDir, const std::set<int32_t>& spare);

}  // namespace fw
