// Memo files written by other xBase libraries: every memo of their tables loads as independent readers
// read it, and after saves of all kinds the file still reads correctly in its layout.
//
// The memo block numbers come straight from the table records (header size at byte 8, record size at
// 10, 32-byte field descriptors from byte 32 up to the 0x0D), so this test stands on the memo engine
// alone.
#include <gtest/gtest.h>

#include <map>
#include <set>

#include "memo_test_support.h"
#include "support/temp_dir.h"

using namespace memotest;

namespace {

// ---- The table records -----------------------------------------------------------------------------

struct MemoFieldValue {
  std::string field;
  uint32_t block;  // 0: no memo
};

struct TableRecord {
  int recno;
  std::vector<MemoFieldValue> memos;
};

std::vector<TableRecord> memoFieldsOf(const std::string& dbf) {
  size_t headerSize = static_cast<uint8_t>(dbf[8]) | static_cast<uint8_t>(dbf[9]) << 8;
  size_t recordSize = static_cast<uint8_t>(dbf[10]) | static_cast<uint8_t>(dbf[11]) << 8;
  uint32_t count = get32(dbf, 4);
  struct Field {
    std::string name;
    char type;
    size_t offset, length;
  };
  std::vector<Field> fields;
  size_t offset = 1;
  for (size_t at = 32; at + 32 <= headerSize && dbf[at] != '\x0D'; at += 32) {
    std::string name = dbf.substr(at, 11);
    name = name.substr(0, name.find('\0'));
    size_t length = static_cast<uint8_t>(dbf[at + 16]);
    fields.push_back({name, dbf[at + 11], offset, length});
    offset += length;
  }
  std::vector<TableRecord> records;
  for (uint32_t r = 0; r < count; ++r) {
    std::string record = dbf.substr(headerSize + r * recordSize, recordSize);
    TableRecord rec{static_cast<int>(r + 1), {}};
    for (const Field& f : fields) {
      if (f.type != 'M') continue;
      std::string text = record.substr(f.offset, f.length);
      size_t digit = text.find_first_not_of(' ');
      rec.memos.push_back({f.name, digit == std::string::npos ? 0u : static_cast<uint32_t>(std::stoul(text.substr(digit)))});
    }
    records.push_back(rec);
  }
  return records;
}

// ---- The expected readings (JSON lines) ------------------------------------------------------------

const uint16_t kCp437High[128] = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7, 0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE,
    0x00EC, 0x00C4, 0x00C5, 0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9, 0x00FF, 0x00D6,
    0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192, 0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA,
    0x00BA, 0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB, 0x2591, 0x2592, 0x2593, 0x2502,
    0x2524, 0x2561, 0x2562, 0x2556, 0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510, 0x2514,
    0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F, 0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550,
    0x256C, 0x2567, 0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B, 0x256A, 0x2518, 0x250C,
    0x2588, 0x2584, 0x258C, 0x2590, 0x2580, 0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4,
    0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229, 0x2261, 0x00B1, 0x2265, 0x2264, 0x2320,
    0x2321, 0x00F7, 0x2248, 0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0};

char toCp437(uint32_t cp) {
  if (cp < 0x80) return static_cast<char>(cp);
  for (int i = 0; i < 128; ++i)
    if (kCp437High[i] == cp) return static_cast<char>(0x80 + i);
  ADD_FAILURE() << "no code page 437 character for U+" << std::hex << cp;
  return '?';
}

// A JSON string value at `at` (just past its opening quote), decoded and turned into code page 437.
std::string jsonString(const std::string& s, size_t& at) {
  std::string out;
  while (at < s.size() && s[at] != '"') {
    uint32_t cp;
    unsigned char c = static_cast<unsigned char>(s[at]);
    if (c == '\\') {
      char e = s[at + 1];
      at += 2;
      switch (e) {
        case 'n': cp = '\n'; break;
        case 'r': cp = '\r'; break;
        case 't': cp = '\t'; break;
        case 'u': cp = static_cast<uint32_t>(std::stoul(s.substr(at, 4), nullptr, 16)); at += 4; break;
        default: cp = static_cast<unsigned char>(e);
      }
    } else if (c < 0x80) {
      cp = c;
      ++at;
    } else {
      int extra = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : 1;
      cp = c & (0x3F >> extra);
      for (int i = 1; i <= extra; ++i) cp = cp << 6 | (static_cast<unsigned char>(s[at + i]) & 0x3F);
      at += 1 + extra;
    }
    out += toCp437(cp);
  }
  ++at;
  return out;
}

// Per record number, the memo fields' expected texts (absent: null, no memo).
std::map<int, std::map<std::string, std::string>> expectedMemos(const std::string& jsonl,
                                                                const std::set<std::string>& memoFields) {
  std::map<int, std::map<std::string, std::string>> out;
  size_t lineStart = 0;
  while (lineStart < jsonl.size()) {
    size_t lineEnd = jsonl.find('\n', lineStart);
    if (lineEnd == std::string::npos) lineEnd = jsonl.size();
    std::string line = jsonl.substr(lineStart, lineEnd - lineStart);
    lineStart = lineEnd + 1;
    size_t recAt = line.find("\"_recno\": ");
    if (recAt == std::string::npos) continue;
    int recno = std::stoi(line.substr(recAt + 10));
    for (const std::string& field : memoFields) {
      size_t at = line.find("\"" + field + "\": ");
      EXPECT_NE(at, std::string::npos) << field;
      if (at == std::string::npos) continue;
      at += field.size() + 4;
      if (line[at] == '"') {
        ++at;
        out[recno][field] = jsonString(line, at);
      }
    }
  }
  return out;
}

// ---- Comparing texts with loaded lines -------------------------------------------------------------

// The paragraphs a stored text holds: hard line ends separate them; a soft return inside one counts as
// a space unless the text before it ends in a space or hyphen; a lone line feed is nothing.
std::vector<std::string> paragraphsOf(const std::string& stored) {
  std::vector<std::string> paragraphs;
  std::string current;
  for (size_t i = 0; i < stored.size(); ++i) {
    char c = stored[i];
    if (c == '\r') {
      paragraphs.push_back(current);
      current.clear();
    } else if (c == '\x8D') {
      if (!current.empty() && current.back() != ' ' && current.back() != '-') current += ' ';
    } else if (c != '\n') {
      current += c;
    }
  }
  if (!current.empty()) paragraphs.push_back(current);
  return paragraphs;
}

// The paragraphs loaded lines make (soft lines run on into the next), checking the width rules.
std::vector<std::string> paragraphsOf(dbf::DbtMemo& memo) {
  std::vector<std::string> paragraphs;
  std::string current;
  for (const Line& line : linesOf(memo)) {
    EXPECT_LE(line.text.size(), 71u);
    if (line.text.size() == 71) {
      EXPECT_TRUE(line.text.back() == ' ' || line.text.back() == '-') << line.text;
    }
    current += line.text;
    if (line.tag == dbf::kHardReturn) {
      paragraphs.push_back(current);
      current.clear();
    }
  }
  EXPECT_EQ(current, "") << "the last line ends its paragraph";
  return paragraphs;
}

struct Fixture {
  const char* table;
  uint8_t version;
};
const Fixture kFixtures[] = {{"MEMO3", 0x83}, {"MEMO4XB", 0x8B}};
void PrintTo(const Fixture& f, std::ostream* os) { *os << f.table; }

class MemoFixtures : public ::testing::TestWithParam<Fixture> {
 protected:
  void SetUp() override {
    const Fixture& f = GetParam();
    dbt = dbftest::copyFixture(std::string(f.table) + ".DBT", dir);
    records = memoFieldsOf(readFile(dbftest::fixturePath(std::string(f.table) + ".DBF")));
    ASSERT_FALSE(records.empty());
    std::set<std::string> fields;
    for (const auto& m : records[0].memos) fields.insert(m.field);
    ASSERT_EQ(fields.size(), 2u);
    expected = expectedMemos(readFile(dbftest::fixturePath("expected/" + std::string(f.table) + ".jsonl")), fields);
    memo = openMemo(dir.file(f.table), f.version);
  }

  dbftest::TempDir dir;
  std::string dbt;
  std::vector<TableRecord> records;
  std::map<int, std::map<std::string, std::string>> expected;
  std::unique_ptr<dbf::DbtMemo> memo;
};

TEST_P(MemoFixtures, EveryMemoLoadsAsOtherReadersReadIt) {
  int loaded = 0;
  for (const TableRecord& rec : records) {
    for (const MemoFieldValue& m : rec.memos) {
      SCOPED_TRACE("record " + std::to_string(rec.recno) + " " + m.field);
      auto it = expected[rec.recno].find(m.field);
      bool hasMemo = it != expected[rec.recno].end();
      EXPECT_EQ(m.block != 0, hasMemo);
      memo->loadMemo(static_cast<int32_t>(m.block));
      EXPECT_EQ(paragraphsOf(*memo), hasMemo ? paragraphsOf(it->second) : std::vector<std::string>{});
      loaded += hasMemo;
    }
  }
  EXPECT_GE(loaded, 15);
}

TEST_P(MemoFixtures, AfterSavesTheFileStillReadsInItsLayout) {
  const uint8_t version = GetParam().version;
  // What each field should now hold: its stored text (lines, tags and line feeds).
  std::map<std::pair<int, std::string>, std::pair<uint32_t, std::string>> now;
  for (const TableRecord& rec : records)
    for (const MemoFieldValue& m : rec.memos) now[{rec.recno, m.field}] = {m.block, ""};

  // Edit every NOTES memo: grow some a lot, shrink some, rewrite some unchanged, give empty ones text.
  int step = 0;
  for (const TableRecord& rec : records) {
    for (const MemoFieldValue& m : rec.memos) {
      if (m.field != "NOTES") continue;
      memo->loadMemo(static_cast<int32_t>(m.block));
      switch (step++ % 4) {
        case 0:
          for (int i = 0; i < 30; ++i) memo->putLine(-1, "Added line " + std::to_string(i) + " of a grown memo.");
          break;
        case 1:
          memo->clearLines();
          memo->putLine(-1, "Shrunk.");
          break;
        case 2:
          break;  // saved as loaded
        case 3:
          memo->putLine(0, "A new first line.");
          break;
      }
      int32_t at = memo->saveMemo(static_cast<int32_t>(m.block));
      now[{rec.recno, m.field}] = {static_cast<uint32_t>(at), linesAsStored(*memo)};
    }
  }
  memo->close();

  // Every memo reads back through an independent reader of the layout; the untouched REMARK memos still
  // read as the fixture's readers read them.
  std::string file = readFile(dbt);
  std::map<uint32_t, uint32_t> used;  // first block -> blocks, of every live memo
  for (const auto& [key, value] : now) {
    const auto& [block, stored] = value;
    SCOPED_TRACE("record " + std::to_string(key.first) + " " + key.second);
    if (block == 0) continue;
    std::string raw = rawMemoText(file, version, block);
    if (key.second == "NOTES") {
      EXPECT_EQ(raw, stored);
    } else {
      EXPECT_EQ(paragraphsOf(raw), paragraphsOf(expected[key.first][key.second]));
    }
    uint32_t blocks = static_cast<uint32_t>(version == 0x83 ? raw.size() / 512 + 1 : (raw.size() + 8) / 512 + 1);
    used[block] = blocks;
  }
  // Live memos never share a block.
  uint32_t previousEnd = 1;
  for (const auto& [first, blocks] : used) {
    EXPECT_GE(first, previousEnd) << "memo at block " << first << " overlaps the one before it";
    previousEnd = std::max(previousEnd, first + blocks);
  }
  uint32_t end = static_cast<uint32_t>(file.size() / 512);
  EXPECT_EQ(file.size() % 512, 0u);
  EXPECT_LE(previousEnd, end);
  if (version == 0x83) {
    EXPECT_EQ(get32(file, 0), end) << "the next free block is the end of the file";
    return;
  }
  // dBASE IV: the free chain runs through free blocks only and ends at the end of the file.
  std::set<uint32_t> freeBlocks;
  uint32_t cur = get32(file, 0);
  for (int runs = 0; cur != end; ++runs) {
    ASSERT_LT(runs, 100) << "the chain loops";
    ASSERT_GT(cur, 0u);
    ASSERT_LT(cur, end);
    uint32_t length = get32(file, cur * 512u + 4);
    for (uint32_t b = cur; b < cur + length; ++b) EXPECT_TRUE(freeBlocks.insert(b).second) << b;
    cur = get32(file, cur * 512u);
  }
  for (const auto& [first, blocks] : used)
    for (uint32_t b = first; b < first + blocks; ++b) EXPECT_EQ(freeBlocks.count(b), 0u) << "block " << b;
}

INSTANTIATE_TEST_SUITE_P(BothLayouts, MemoFixtures, ::testing::ValuesIn(kFixtures),
                         [](const auto& info) { return std::string(info.param.table); });

}  // namespace
