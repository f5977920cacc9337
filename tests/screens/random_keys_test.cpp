// Thousands of random keys into the whole program never crash it, never
// raise a run-time error, and never leave it where Esc cannot get out.
#include <gtest/gtest.h>

#include <filesystem>
#include <random>

#include "support/program_run.h"
#include "support/temp_folder.h"
#include "terminal/pc_keys.h"

namespace zv {
namespace {

// A stroke: a character, or 0x100 + the scan code of an extended key.
std::vector<int> random_strokes(std::mt19937& rng, int count) {
  static const uint8_t scans[] = {15,  59,  60,  61,  62,  63,  64,  65,  66, 67, 68, 71,
                                  72,  73,  75,  77,  79,  80,  81,  82,  83, 84, 93, 94,
                                  103, 104, 115, 116, 117, 118, 119, 132, 30, 25};
  static const uint8_t common[] = {pc::enter, pc::escape, pc::backspace, pc::tab, 's',  'S',  'n',
                                   ' ',       'a',        'e',           'l',     0x85, 0xFA, 26};
  std::uniform_int_distribution<int> pick(0, 99);
  std::vector<int> strokes;
  for (int i = 0; i < count; ++i) {
    const int p = pick(rng);
    if (p < 30)
      strokes.push_back(0x100 + scans[static_cast<std::size_t>(rng() % std::size(scans))]);
    else if (p < 70)
      strokes.push_back(common[static_cast<std::size_t>(rng() % std::size(common))]);
    else
      strokes.push_back(static_cast<int>(rng() % 256));
  }
  return strokes;
}

TEST(RandomKeys, NeverCrashNorGetStuck) {
  testing::temp_folder folder;
  for (const char* name : {"analisis.len", "analisis.hlp", "analisis.tut"})
    std::filesystem::copy_file(std::filesystem::path(ZV_SOURCE_DIR) / "data" / name,
                               folder.path() / name);
  for (unsigned seed = 1; seed <= 12; ++seed) {
    std::mt19937 rng(seed);
    const std::vector<int> strokes = random_strokes(rng, 4000);
    // Every key goes in: when the keys end the program (a confirmed exit),
    // it starts again on the keys that are left.
    std::size_t next = 0;
    while (next < strokes.size()) {
      testing::program_run run;
      for (std::size_t i = next; i < strokes.size(); ++i) {
        if (strokes[i] >= 0x100)
          run.keys().extended(static_cast<uint8_t>(strokes[i] - 0x100));
        else
          run.keys().key(static_cast<uint8_t>(strokes[i]));
      }
      // The way out from wherever the keys left it: Esc leaves every
      // screen, and at the main menu it asks the exit question.
      for (int i = 0; i < 40; ++i) run.keys().key(pc::escape);
      run.keys().key('n').key(pc::escape).key('s');
      const std::size_t before = run.keys().keys_left();
      const auto result = run.run();
      ASSERT_TRUE(result) << "seed " << seed << ": still waiting for keys";
      EXPECT_EQ(result->status, 0) << "seed " << seed;
      ASSERT_EQ(result->error_number, 0) << "seed " << seed;
      const std::size_t used = before - run.keys().keys_left();
      ASSERT_GT(used, 0u);
      next += used;
    }
  }
}

}  // namespace
}  // namespace zv
