// Fuzz target: a kept article's file, read into an article and written back.
#include <cstdint>
#include <string_view>

#include "core/article_files.h"
#include "core/errors.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fw::TItem article;
  try {
    fw::ArticleFromText(std::string_view(reinterpret_cast<const char*>(data), size), article);
  } catch (const fw::EConvertError&) {
    return 0;
  }
  // What was read is written as a file that reads again.
  fw::TItem again;
  fw::ArticleFromText(fw::ArticleToText(article), again);
  return 0;
}
