// Several processes saving memos into one memo file at the same time: the save lock keeps their
// placements apart, so every memo reads back as its process wrote it and no two memos share a block.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <map>
#include <random>
#include <set>
#include <sstream>

#include "memo_test_support.h"
#include "support/temp_dir.h"
#include "writer/dbt_writer.h"

using namespace memotest;

namespace {

// Forks four writers onto one scratch memo file for each of the two layouts, then judges the
// outcome in the parent from the raw bytes. runWriter mixes new saves with rewrites and leaves the
// blocks and texts it still owns in a result file of its own. The parent waits for its children
// before it reads anything, merges their lists with the memo the file began with, and checks
// texts, overlaps and free space.
constexpr int kProcesses = 4;
constexpr int kSavesPerProcess = 60;

// Gives 1 to 30 lines of at most 59 characters: the longest prefix, such as "p3 s59 l29", has 10
// and the padding adds up to 49. A memo thus takes from one block to four, so a rewrite can grow
// or shrink across block borders.
std::vector<std::string> memoText(int process, int save, std::mt19937& rng) {
  std::vector<std::string> lines;
  int count = 1 + static_cast<int>(rng() % 30);
  for (int i = 0; i < count; ++i) {
    std::string line = "p" + std::to_string(process) + " s" + std::to_string(save) + " l" + std::to_string(i);
    line.resize(line.size() + rng() % 50, static_cast<char>('a' + (process * 7 + save + i) % 26));
    lines.push_back(line);
  }
  return lines;
}

// One process: new memos and rewrites of its own memos; writes "block stored-text-length" and the text
// of every memo it still owns to `results`.
int runWriter(const std::string& table, uint8_t version, int process, const std::string& results) {
  try {
    std::mt19937 rng(static_cast<unsigned>(process * 1000 + version));
    auto memo = openMemo(table, version);
    std::vector<std::pair<int32_t, std::string>> mine;
    for (int save = 0; save < kSavesPerProcess; ++save) {
      setLines(*memo, memoText(process, save, rng));
      std::string stored = linesAsStored(*memo);
      // The first five saves all make new memos, which gives the parent its lower bound of five
      // per process; later ones do so about one time in three.
      if (mine.size() < 5 || rng() % 3 == 0) {
        mine.push_back({memo->saveMemo(0), stored});
      } else {
        auto& owned = mine[rng() % mine.size()];
        owned = {memo->saveMemo(owned.first), stored};
      }
    }
    std::ostringstream out;
    for (const auto& [block, stored] : mine) out << block << ' ' << stored.size() << ' ' << stored;
    writeFile(results, out.str());
    return 0;
  } catch (const std::exception& e) {
    writeFile(results, std::string("error ") + e.what());
    return 1;
  }
}

TEST(MemoSharing, ConcurrentSavesKeepEveryMemoIntact) {
  for (uint8_t version : {uint8_t{0x83}, uint8_t{0x8B}}) {
    SCOPED_TRACE(version == 0x83 ? "dBASE III" : "dBASE IV");
    dbftest::TempDir dir;
    dbf::writer::writeDbtFile(dir.file("S.DBT"),
                              version == 0x83 ? dbf::writer::DbtLayout::kDbase3 : dbf::writer::DbtLayout::kDbase4,
                              {"an existing memo\r\n"});
    std::vector<pid_t> children;
    for (int p = 0; p < kProcesses; ++p) {
      pid_t pid = fork();
      ASSERT_GE(pid, 0);
      // _exit keeps the child from going on with the test and from running destructors on its copy
      // of the parent's objects.
      if (pid == 0) _exit(runWriter(dir.file("S"), version, p, dir.file("result" + std::to_string(p))));
      children.push_back(pid);
    }
    for (pid_t pid : children) {
      int status = 0;
      waitpid(pid, &status, 0);
      EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }

    std::string file = readFile(dir.file("S.DBT"));
    std::map<uint32_t, std::string> live{{1u, "an existing memo\r\n"}};
    for (int p = 0; p < kProcesses; ++p) {
      std::istringstream in(readFile(dir.file("result" + std::to_string(p))));
      uint32_t block;
      size_t length;
      while (in >> block >> length) {
        // Drops the one blank after the length; the text is then read by count, since it holds
        // blanks and line ends of its own.
        in.get();
        std::string stored(length, '\0');
        in.read(stored.data(), static_cast<std::streamsize>(length));
        EXPECT_TRUE(live.emplace(block, stored).second) << "two memos at block " << block;
      }
    }
    EXPECT_GE(live.size(), 1u + kProcesses * 5u) << "every process keeps at least 5 memos";
    uint32_t previousEnd = 1;
    for (const auto& [block, stored] : live) {
      EXPECT_EQ(rawMemoText(file, version, block), stored) << "memo at block " << block;
      EXPECT_GE(block, previousEnd) << "memo at block " << block << " overlaps the one before it";
      size_t bytes = stored.size() + (version == 0x83 ? 0 : 8);
      // A memo takes bytes / 512 + 1 blocks: 600 bytes of dBASE III text at block 3 take two, so
      // the next memo may start at 5.
      previousEnd = std::max<uint32_t>(previousEnd, block + static_cast<uint32_t>(bytes / 512 + 1));
    }
    if (version == 0x83) {
      EXPECT_EQ(get32(file, 0), file.size() / 512);
    } else {
      // Every free run lies outside the live memos.
      uint32_t end = static_cast<uint32_t>(file.size() / 512);
      std::set<uint32_t> freeBlocks;
      // The chain ends with a link equal to the file's length in blocks; the count of runs stops a
      // chain that loops.
      for (uint32_t cur = get32(file, 0), runs = 0; cur != end && runs < 1000; cur = get32(file, cur * 512u), ++runs) {
        ASSERT_TRUE(cur > 0 && cur < end) << cur;
        for (uint32_t b = cur; b < cur + get32(file, cur * 512u + 4); ++b) freeBlocks.insert(b);
      }
      for (const auto& [block, stored] : live) EXPECT_EQ(freeBlocks.count(block), 0u) << block;
    }
  }
}

}  // namespace
