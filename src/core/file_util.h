// Files as the program uses them: whole-file reads, crash-safe whole-file writes, folders.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace fw {

bool FileExists(const std::string& path);

// Reads the whole file into content. False when the file does not exist; EInOutError when it exists
// but cannot be read.
bool ReadFileToString(const std::string& path, std::string& content);

// Reads a file someone named, which may be anything: only a regular file of at most maxBytes is read, since
// a pipe would block and a device could be read for ever. False when it does not exist; EInOutError saying
// why otherwise.
bool ReadRegularFile(const std::string& path, int64_t maxBytes, std::string& content);

// Writes content to a temporary file in the same folder, flushes it to the disk and renames it over path,
// so that a crash or power cut at any moment leaves either the old file or the new one, never a mix.
// The new file gets the given permission bits (before the umask). EInOutError on any failure; the
// temporary file is removed then.
void WriteFileAtomically(const std::string& path, std::string_view content, unsigned mode = 0644);

// One file of a ReplaceFilesTogether.
struct TFileReplacement {
  std::string path;
  std::string content;
  // Where the version it replaces goes once every file is in place (the same file system); empty: it goes.
  std::string previousTo;
};
// Replaces several files as one: every new content is written beside its file first, and only when all are
// written are they renamed into place. When any step fails, the files already replaced get their previous
// versions back, so afterwards either every file is new or none is. EInOutError on failure.
void ReplaceFilesTogether(const std::vector<TFileReplacement>& files);

// Removes what interrupted saves left in dir: plain files named exactly as WriteFileAtomically names its
// temporaries (".<name>.XXXXXX", six letters or digits), not changed for minAgeSeconds, so a save still
// under way in another process keeps its file. With onlyFor set, only temporaries of that one file name go.
// Anything else in the folder is never touched. Returns how many were removed.
int RemoveStaleTemporaries(const std::string& dir, std::string_view onlyFor = {}, long minAgeSeconds = 600);

// Deletes a file; false when it could not be deleted (absent, in use, no right).
bool DeleteFile(const std::string& path);

// Moves a damaged file aside as "<path>.damaged" (or "<path>.damaged.<n>", a name no other file has), so it
// is never overwritten or deleted. The new path, or empty when the file could not be moved.
std::string SetFileAside(const std::string& path);

// Creates the folder with all missing parents; false when it could not be made.
bool CreateDirectories(const std::string& path);

// The names (not paths) of the plain files in a folder, sorted; empty when the folder cannot be listed.
std::vector<std::string> ListPlainFiles(const std::string& dir);

// The names of the plain files and symbolic links in a folder, sorted, without following any link (a link
// is listed whatever it points to); empty when the folder cannot be listed. For deleting: unlinking a name
// of this list removes the link itself, never what it points to.
std::vector<std::string> ListFilesAndLinks(const std::string& dir);

// Joins a folder and a name with one "/".
std::string JoinPath(std::string_view dir, std::string_view name);

}  // namespace fw
