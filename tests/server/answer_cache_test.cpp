// The cache of recent answers: an answer comes back as it was kept, under
// its exact key only; the cache never holds more bytes than its bound, and
// what goes first when it is full is what was asked for least recently.
#include "server/answer_cache.h"

#include <gtest/gtest.h>

#include <string>

namespace zv {
namespace {

http_response answer(const std::string& body) {
  return {200, "application/json", body, {{"Cache-Control", "no-store"}}};
}

TEST(AnswerCache, GivesBackWhatWasKeptUnderTheSameKeyOnly) {
  answer_cache cache(64 * 1024);
  cache.keep("Gfrase=avi", answer("{\"avi\"}\n"));
  cache.keep("Pfrase=avi", answer("{\"other\"}\n"));
  const http_response* kept = cache.find("Gfrase=avi");
  ASSERT_NE(kept, nullptr);
  EXPECT_EQ(kept->status, 200);
  EXPECT_EQ(kept->content_type, "application/json");
  EXPECT_EQ(kept->body, "{\"avi\"}\n");
  ASSERT_EQ(kept->headers.size(), 1u);
  EXPECT_EQ(kept->headers[0].second, "no-store");
  for (const char* other : {"Gfrase=av", "Gfrase=avi ", "gfrase=avi", "", "frase=avi"})
    EXPECT_EQ(cache.find(other), nullptr) << other;
  ASSERT_NE(cache.find("Pfrase=avi"), nullptr);
  EXPECT_EQ(cache.find("Pfrase=avi")->body, "{\"other\"}\n");
}

TEST(AnswerCache, StaysWithinItsBoundAndDropsTheLeastRecentlyAsked) {
  const std::size_t bound = 16 * 1024;
  answer_cache cache(bound);
  const std::string body(1000, 'x');
  cache.keep("hot", answer(body));
  for (int i = 0; i < 200; ++i) {
    cache.keep("key " + std::to_string(i), answer(body + std::to_string(i)));
    EXPECT_LE(cache.bytes(), bound);
    // Asked for all the time, it is never the one to go.
    ASSERT_NE(cache.find("hot"), nullptr) << i;
  }
  EXPECT_GT(cache.size(), 5u);
  EXPECT_EQ(cache.find("key 0"), nullptr);
  ASSERT_NE(cache.find("key 199"), nullptr);
  EXPECT_EQ(cache.find("key 199")->body, body + "199");
  // An answer larger than a quarter of the bound is not kept, and pushes
  // nothing out.
  const std::size_t before = cache.size();
  cache.keep("large", answer(std::string(bound / 4, 'y')));
  EXPECT_EQ(cache.find("large"), nullptr);
  EXPECT_EQ(cache.size(), before);
  // A key kept already keeps its first answer.
  cache.keep("hot", answer("another"));
  EXPECT_EQ(cache.find("hot")->body, body);
}

}  // namespace
}  // namespace zv
