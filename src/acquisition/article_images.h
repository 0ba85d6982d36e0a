// The picture pass: downloading the picture of each listed article once, with up to five attempts, within
// bounds on how many pictures a pass and a cycle fetch, how long they take and how much temp/ holds.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "acquisition/download.h"
#include "acquisition/fetch_pool.h"
#include "core/app_state.h"
#include "core/picture_files.h"

namespace fw {

// Picture downloads started by the pass after one feed's hand-over.
inline constexpr int kMaxPicturesPerFeed = 30;
// Picture downloads started in one whole cycle: every feed's pass and the cycle's own pass after the scan.
inline constexpr int kMaxPicturesPerCycle = 100;
// The bytes of pictures temp/ may hold. A download starts only with room for a picture of kMaxImageBytes.
inline constexpr int64_t kMaxTempPictureBytes = 256LL << 20;
// One picture download, start to end, however the server sends it.
inline constexpr int64_t kPictureTimeoutMs = 30000;
// One feed's work in a cycle, its download and the pass over the pictures after its hand-over, has this many
// times the download time-out (downloadTimeoutSeconds). The download alone ends after kFeedDownloadTimeFactor
// times it, so the pictures always have at least one time-out's worth; they stop when the budget is spent.
// The cycle's own picture pass after the scan has the same budget.
inline constexpr int kFeedTimeBudgetFactor = 3;

// What the picture passes of one cycle share. The cycle owns it; a pass draws on it.
struct TPictureCycle {
  int remaining = kMaxPicturesPerCycle;  // picture downloads the cycle may still start
  // The articles (by id) whose picture was tried this cycle: a failure is not tried again before the next
  // cycle, so a server that fails or trickles costs one attempt per article and cycle.
  std::unordered_set<std::string> tried;
  // The downloads of the scan pass under way, when there is one: its pictures are fetched by the same
  // threads, so that the limits on downloads at once, in all and per server, hold for feeds and pictures
  // together.
  TFetchPool* pool = nullptr;
  // Run every step while a round of pictures downloads: the scan thread applies the reader's requests on
  // the learned data then, so that a server trickling pictures for minutes does not hold them up.
  std::function<void()> meanwhile;
  std::chrono::milliseconds step{1000};
};

// The bounds of one pass.
struct TPicturePass {
  int maxPictures = kMaxPicturesPerFeed;  // downloads this pass may start
  // No download starts after it, and none runs past it.
  std::optional<std::chrono::steady_clock::time_point> deadline;
  int64_t maxTempBytes = kMaxTempPictureBytes;
  int64_t maxPictureBytes = kMaxImageBytes;
  int64_t pictureTimeoutMs = kPictureTimeoutMs;
};

// kFeedTimeBudgetFactor times the download time-out.
std::chrono::milliseconds FeedTimeBudget(const TSettings& settings);
// The pass after a feed's hand-over: kMaxPicturesPerFeed pictures until the feed's deadline.
TPicturePass FeedPicturePass(std::optional<std::chrono::steady_clock::time_point> deadline);
// The cycle's own pass after the scan: whatever the cycle has left, within one feed's time budget from now.
TPicturePass CyclePicturePass(const TSettings& settings);

// The name of picture number n: image_<n><ext>. ext comes from the address when its path names a kind of
// picture (IsImageUrl; ".jpg" for .jpg and .jpeg, otherwise the extension, in lower case), else from the
// response's media type (PictureTypeExtension), else there is none. A file is known by its number: an
// address that does not tell the kind gives a name whose extension only the download learns, so look a
// picture up with PicturePath.
std::string PictureFileName(int32_t number, std::string_view imageUrl, std::string_view contentType = {});
// The path of the file in tempDir that holds picture number n (of the article whose picture address is
// imageUrl), whatever its extension; empty when there is none.
std::string PicturePath(const std::string& tempDir, int32_t number, std::string_view imageUrl);

// In article-list order, for each article with an image URL and no picture yet (only when showImages is
// on): download it as image_<n><ext> into the temp folder and give the article that number; with
// downloadImages off, number it without downloading. An address names a picture (IsImageUrl), or is an
// http(s) address whose path has no extension at all: such a download must come back with a picture type,
// which gives the file its extension. A failed attempt counts; the fifth failure drops the
// image URL. A picture is tried at most once per cycle, within the pass's and the cycle's bounds; an article
// left out keeps its place for a later pass or cycle. Before a download, when temp/ lacks room, the pictures
// no listed article uses are deleted, oldest first; when that is not enough, no more pictures are fetched
// (a listed article's picture is never deleted). A new picture never takes the name of a file in temp/.
// Downloads run side by side, up to maxParallelDownloads at once (two per server), in rounds; the pictures of
// a round are numbered and given to their articles in list order. The article fields are written under
// articleList.lock; the downloads hold no lock.
// Stops at once when terminated() says so.
void FetchArticleImages(TAppState& state, const TSettings& settings, TPictureCycle& cycle,
                        const TPicturePass& pass, const std::function<bool()>& terminated);

// Deletes the picture files of tempDir that are neither in foundBefore (names as ListPlainFiles gives them,
// sorted) nor of a picture number keep holds (whatever their extensions): what a run downloaded and no
// longer needs. Returns how many it deleted.
int DeleteNewPictures(const std::string& tempDir, const std::vector<std::string>& foundBefore,
                      const std::set<int32_t>& keep);

}  // namespace fw
