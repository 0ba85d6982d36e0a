// The picture files of the temp folder: their names and numbers, and the clean-up that spares some of them.
#pragma once

#include <cstdint>
#include <set>
#include <string>
#include <string_view>

namespace fw {

// Whether a file name in temp/ is one of a downloaded picture: image_<digits>, then nothing or .jpg, .jpeg,
// .png, .gif or .webp in any letter case.
bool IsPictureFileName(std::string_view name);
// The number of a picture file's name (IsPictureFileName), or 0 when it is none or its number does not fit
// an int32_t.
int32_t PictureNumber(std::string_view name);
// The numbers of the picture files in dir.
std::set<int32_t> PictureNumbersIn(const std::string& dir);

// Deletes every file of tempDir except the pictures whose numbers spare holds (whatever their extensions).
// A file that cannot be deleted (in use) stays. Returns how many it deleted.
int DeleteTempFilesExcept(const std::string& tempDir, const std::set<int32_t>& spare);

}  // namespace fw
