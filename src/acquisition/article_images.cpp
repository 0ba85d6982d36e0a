#include "acquisition/article_images.h"

#include <algorithm>
#include <climits>
#include <filesystem>
#include <optional>
#include <utility>

#include "acquisition/fetch_pool.h"
#include "core/file_util.h"
#include "core/picture_files.h"
#include "core/text.h"

namespace fw {
namespace {

namespace fs = std::filesystem;
using TClock = std::chrono::steady_clock;

// The pictures in temp/: read once per pass, kept up to date with what the pass adds and deletes.
class TTempPictures {
 public:
  explicit TTempPictures(std::string dir) : dir_(std::move(dir)) {
    for (const std::string& name : ListPlainFiles(dir_)) {
      if (IsPictureFileName(name)) Add(name);
    }
  }

  int64_t Bytes() const { return bytes_; }
  int32_t HighestNumber() const {
    int32_t highest = 0;
    for (const TFile& f : files_) highest = std::max(highest, PictureNumber(f.name));
    return highest;
  }

  void Add(const std::string& name) {
    std::error_code ec;
    const fs::path path = JoinPath(dir_, name);
    const auto size = fs::file_size(path, ec);
    if (ec) return;
    const auto written = fs::last_write_time(path, ec);
    files_.push_back({name, static_cast<int64_t>(size), ec ? fs::file_time_type::min() : written});
    bytes_ += static_cast<int64_t>(size);
  }

  // Makes room for need more bytes within limit by deleting, oldest first, the pictures whose numbers
  // listed() does not give. False when that is not enough.
  bool MakeRoom(int64_t need, int64_t limit, const std::function<std::set<int32_t>()>& listed,
                TAppState& state) {
    if (bytes_ + need <= limit) return true;
    const std::set<int32_t> inUse = listed();
    std::sort(files_.begin(), files_.end(),
              [](const TFile& a, const TFile& b) { return a.written < b.written; });
    for (auto it = files_.begin(); it != files_.end() && bytes_ + need > limit;) {
      if (inUse.count(PictureNumber(it->name)) != 0) {
        ++it;
        continue;
      }
      const std::string path = JoinPath(dir_, it->name);
      if (DeleteFile(path)) {
        state.Log("Deleted " + path + ", the picture of no listed article, to make room for new pictures",
                  true);
        bytes_ -= it->bytes;
        it = files_.erase(it);
      } else {
        ++it;  // still there: it keeps counting
      }
    }
    return bytes_ + need <= limit;
  }

 private:
  struct TFile {
    std::string name;
    int64_t bytes;
    fs::file_time_type written;
  };
  std::string dir_;
  std::vector<TFile> files_;
  int64_t bytes_ = 0;
};

// The picture numbers the listed articles use.
std::set<int32_t> ListedPictures(TArticleStore& articleList) {
  std::set<int32_t> numbers;
  TLock lock(articleList.lock);
  for (const TItem& a : articleList.articles) {
    if (a.imageNumber > 0) numbers.insert(a.imageNumber);
  }
  return numbers;
}

// Worth a download: an address that names a picture, or an http(s) address whose path does not tell what it
// is (a picture service's "/photo/123" or "/img?id=5"), which the response's type decides. One with another
// extension (an enclosure's .mp3) is never fetched.
bool MayBePicture(std::string_view url) {
  if (IsImageUrl(url)) return true;
  return (StartsText("http://", url) || StartsText("https://", url)) && UrlPathExtension(url).empty();
}

}  // namespace

std::chrono::milliseconds FeedTimeBudget(const TSettings& settings) {
  return std::chrono::seconds(settings.downloadTimeoutSeconds) * kFeedTimeBudgetFactor;
}

TPicturePass FeedPicturePass(std::optional<std::chrono::steady_clock::time_point> deadline) {
  TPicturePass pass;
  pass.deadline = deadline;
  return pass;
}

TPicturePass CyclePicturePass(const TSettings& settings) {
  TPicturePass pass;
  pass.maxPictures = INT_MAX;
  pass.deadline = TClock::now() + FeedTimeBudget(settings);
  return pass;
}

std::string PictureFileName(int32_t number, std::string_view imageUrl, std::string_view contentType) {
  std::string ext;
  if (IsImageUrl(imageUrl)) {
    ext = LowerCase(UrlPathExtension(imageUrl));
    if (ext == ".jpeg") ext = ".jpg";
  } else {
    ext = PictureTypeExtension(contentType);
  }
  return "image_" + std::to_string(number) + ext;
}

std::string PicturePath(const std::string& tempDir, int32_t number, std::string_view imageUrl) {
  if (number <= 0) return "";
  const std::string named = JoinPath(tempDir, PictureFileName(number, imageUrl));
  if (FileExists(named)) return named;
  for (const std::string& name : ListPlainFiles(tempDir)) {
    if (PictureNumber(name) == number) return JoinPath(tempDir, name);
  }
  return "";
}

void FetchArticleImages(TAppState& state, const TSettings& settings, TPictureCycle& cycle,
                        const TPicturePass& pass, const std::function<bool()>& terminated) {
  if (!settings.showImages) return;
  // Only this thread appends to or reorders the list, so positions hold between the locked sections.
  size_t count;
  {
    TLock lock(state.articleList.lock);
    count = state.articleList.articles.size();
  }
  // The article at position i wants a picture: its id and address, or nothing.
  const auto wanted = [&](size_t i) -> std::optional<std::pair<std::string, std::string>> {
    TLock lock(state.articleList.lock);
    const TItem& a = state.articleList.articles[i];
    if (a.imageNumber != 0 ||
        !(settings.downloadImages ? MayBePicture(a.imageUrl) : IsImageUrl(a.imageUrl))) {
      return std::nullopt;
    }
    if (settings.downloadImages && cycle.tried.count(a.id) != 0) return std::nullopt;
    return std::make_pair(a.id, a.imageUrl);
  };
  // The outcome of position i's attempt, if the article is still there.
  const auto settle = [&](size_t i, const std::string& id, const std::string& result, int32_t number) {
    TLock lock(state.articleList.lock);
    TItem& a = state.articleList.articles[i];
    if (a.id != id) return;
    if (result.empty()) {
      a.imageNumber = number;
      ++state.articleList.nextImageNumber;
    } else if (++a.imageFailures > 4) {
      a.imageUrl.clear();
    }
  };
  if (!settings.downloadImages) {
    for (size_t i = 0; i < count; ++i) {
      if (terminated && terminated()) return;
      if (const auto w = wanted(i)) settle(i, w->first, "", state.articleList.nextImageNumber);
    }
    return;
  }

  // Downloads run side by side in rounds of up to maxParallelDownloads, each into a file of its own; the
  // pictures are numbered and their articles updated in list order once a round is done, as one download
  // after another would have.
  struct TPicture {
    size_t index = 0;
    std::string id, url;
    std::string part;  // the file the download writes
    bool typed = false;
    int64_t timeoutMs = 0;
    std::string contentType, result;
    std::vector<TLogLine> log;
    size_t job = 0;
  };
  std::optional<TTempPictures> temp;               // read when the first download is due
  const TDownloadSite site = DownloadSite(state);  // outlives the pool's jobs
  std::optional<TFetchPool> own;                   // started with the first round, without the pass's
  TFetchPool* pool = cycle.pool;
  int started = 0;
  size_t i = 0;
  const size_t roundSize = static_cast<size_t>(std::max(settings.maxParallelDownloads, 1));
  while (i < count) {
    std::vector<TPicture> round;
    std::string stop;  // why no more downloads start in this pass
    bool stopVerbose = false;
    for (; i < count && round.size() < roundSize; ++i) {
      if (terminated && terminated()) break;
      const auto w = wanted(i);
      if (!w) continue;
      if (started >= pass.maxPictures || cycle.remaining <= 0) {
        stop = "Fetched as many pictures as a pass may; the rest wait for a later pass";
        stopVerbose = true;
        break;
      }
      int64_t timeoutMs = pass.pictureTimeoutMs;
      if (pass.deadline) {
        const int64_t left =
            std::chrono::duration_cast<std::chrono::milliseconds>(*pass.deadline - TClock::now()).count();
        // Started with almost no time left, a download would only count a failure against its article.
        if (left < std::min<int64_t>(pass.pictureTimeoutMs, 1000)) {
          stop = "The time for this pass's pictures is spent; the rest wait for a later pass";
          break;
        }
        timeoutMs = std::min(timeoutMs, left);
      }
      if (!temp) {
        temp.emplace(state.folders.tempDir);
        // A picture left from an earlier run keeps its file: a new one never takes its name.
        const int32_t highest = temp->HighestNumber();
        if (state.articleList.nextImageNumber <= highest) state.articleList.nextImageNumber = highest + 1;
      }
      // Room for this download and the others of the round.
      const int64_t need = pass.maxPictureBytes * static_cast<int64_t>(round.size() + 1);
      if (!temp->MakeRoom(
              need, pass.maxTempBytes, [&state] { return ListedPictures(state.articleList); }, state)) {
        stop = "The pictures in " + state.folders.tempDir + " take " + std::to_string(temp->Bytes() >> 20) +
               " MiB, all of listed articles; no more pictures are fetched until there is room";
        break;
      }
      ++started;
      --cycle.remaining;
      cycle.tried.insert(w->first);
      TPicture picture;
      picture.index = i;
      picture.id = w->first;
      picture.url = w->second;
      picture.timeoutMs = timeoutMs;
      picture.part = PictureDownloadFileName(round.size());
      // An address that does not tell the kind of picture is named after the type the server sends.
      picture.typed = !IsImageUrl(picture.url);
      round.push_back(std::move(picture));
    }
    if (!round.empty()) {
      if (pool == nullptr) pool = &own.emplace(roundSize);
      // The jobs write into round, so it must not go before they have run, however this block is left: the
      // pass's pool outlives it.
      struct TWaitForAll {
        TFetchPool& pool;
        std::vector<size_t> jobs;
        ~TWaitForAll() {
          for (const size_t job : jobs) pool.Wait(job);
        }
      } submitted{*pool, {}};
      submitted.jobs.reserve(round.size());
      for (TPicture& p : round) {
        p.job = pool->Submit(
            p.url,
            [&site, &settings, &pass, &p] {
              TDownloadOptions options;
              options.maxBytes = pass.maxPictureBytes;
              options.decompress = false;
              options.totalTimeoutMs = p.timeoutMs;
              options.pictureTypeOnly = p.typed;
              options.contentType = &p.contentType;
              options.log = &p.log;
              // Not checked for modification, so the outcome is Done (no error) or Failed.
              p.result = DownloadFile(site, settings, p.url, p.part, 0, false, options).error;
            },
            true);
        submitted.jobs.push_back(p.job);
      }
      for (const size_t job : submitted.jobs) {
        while (!pool->WaitFor(job, cycle.step)) {
          // Once the close is asked for, the close carries out what is left.
          if (cycle.meanwhile && !(terminated && terminated())) cycle.meanwhile();
        }
      }
    }
    for (TPicture& p : round) {
      for (const TLogLine& line : p.log) state.LogAt(line.when, line.text, line.verboseOnly);
      const std::string from = JoinPath(state.folders.tempDir, p.part);
      const int32_t number = state.articleList.nextImageNumber;
      // A download cut short by the close counts against no article.
      if (!p.result.empty() && terminated && terminated()) continue;
      if (p.result.empty()) {
        const std::string name = PictureFileName(number, p.url, p.typed ? p.contentType : std::string());
        std::error_code ec;
        fs::rename(from, JoinPath(state.folders.tempDir, name), ec);
        if (ec) {
          p.result = "Cannot rename \"" + from + "\" to " + name + ". " + ec.message();
          state.Log("Error downloading " + p.url + ": " + p.result);
          DeleteFile(from);
        } else {
          temp->Add(name);
        }
      }
      settle(p.index, p.id, p.result, number);
    }
    if (!stop.empty()) {
      state.Log(stop, stopVerbose);
      return;
    }
    if (terminated && terminated()) return;
  }
}

int DeleteNewPictures(const std::string& tempDir, const std::vector<std::string>& foundBefore,
                      const std::set<int32_t>& keep) {
  int deleted = 0;
  for (const std::string& name : ListPlainFiles(tempDir)) {
    if (!IsPictureFileName(name) || keep.count(PictureNumber(name)) != 0 ||
        std::binary_search(foundBefore.begin(), foundBefore.end(), name)) {
      continue;
    }
    if (DeleteFile(JoinPath(tempDir, name))) ++deleted;
  }
  return deleted;
}

}  // namespace fw
