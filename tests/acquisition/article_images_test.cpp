#include <gtest/gtest.h>

#include "acquisition/article_images.h"
#include "acquisition/download.h"
#include "core/file_util.h"
#include "core/home_folder.h"
#include "helpers/recording_frontend.h"
#include "helpers/temp_dir.h"
#include "helpers/test_server.h"

namespace {

class ArticleImages : public testing::Test {
 protected:
  ArticleImages() : state(frontend) {
    state.folders = fw::PrepareHomeFolder(dir.Path(), "");
    server.Routes().Get(R"(/img/.*)", [](const httplib::Request&, httplib::Response& res) {
      res.set_content("GIF89a", "image/gif");
    });
    server.Routes().Get(R"(/broken/.*)", [](const httplib::Request&, httplib::Response& res) { res.status = 500; });
    server.Start();
  }
  void AddArticle(const std::string& imageUrl) {
    fw::TItem a;
    a.id = std::to_string(state.articles.size() + 1);
    a.imageUrl = imageUrl;
    state.articles.push_back(a);
  }
  void Pass() { fw::FetchArticleImages(state, state.settings, nullptr); }

  fwtest::TTempDir dir;
  fwtest::TRecordingFrontend frontend;
  fw::TAppState state;
  fwtest::TTestServer server;
};

}  // namespace

TEST_F(ArticleImages, PicturesAreNumberedInListOrderWithTheirOwnExtension) {
  AddArticle(server.Url("/img/a.Jpg"));
  AddArticle(server.Url("/img/b.jpg?w=80"));  // not an image address
  AddArticle(server.Url("/img/c.png"));
  Pass();
  EXPECT_EQ(state.articles[0].imageNumber, 1);
  EXPECT_EQ(state.articles[1].imageNumber, 0);
  EXPECT_EQ(state.articles[2].imageNumber, 2);
  EXPECT_EQ(dir.Read("temp/image_1.Jpg"), "GIF89a");
  EXPECT_TRUE(fw::FileExists(dir.File("temp/image_2.png")));
  EXPECT_EQ(state.nextImageNumber, 3);
  Pass();  // nothing left to fetch
  EXPECT_EQ(state.nextImageNumber, 3);
}

TEST_F(ArticleImages, TheFifthFailureDropsTheImageAddress) {
  AddArticle(server.Url("/broken/x.gif"));
  for (int pass = 1; pass <= 4; ++pass) {
    Pass();
    EXPECT_EQ(state.articles[0].imageFailures, pass);
    EXPECT_FALSE(state.articles[0].imageUrl.empty());
  }
  Pass();
  EXPECT_EQ(state.articles[0].imageUrl, "");
  EXPECT_EQ(state.nextImageNumber, 1);
}

TEST_F(ArticleImages, SettingsAndTerminationAreHonoured) {
  AddArticle(server.Url("/img/a.gif"));
  AddArticle(server.Url("/img/b.gif"));
  state.settings.showImages = false;
  Pass();
  EXPECT_EQ(state.articles[0].imageNumber, 0);
  state.settings.showImages = true;
  state.settings.downloadImages = false;
  Pass();
  EXPECT_EQ(state.articles[0].imageNumber, 1);
  EXPECT_EQ(state.articles[1].imageNumber, 2);
  EXPECT_TRUE(fw::ListPlainFiles(dir.File("temp")).empty());
  state.settings.downloadImages = true;
  AddArticle(server.Url("/img/c.gif"));
  fw::FetchArticleImages(state, state.settings, [] { return true; });
  EXPECT_EQ(state.articles[2].imageNumber, 0);
}
