// Tables in other code pages on the screens, typed into through the in-memory console: the record form
// stores each typed character as its page's bytes and beeps for one the page lacks; a UTF-8 field takes
// characters up to its last whole byte; every field not typed into keeps its bytes, a broken sequence
// too; the form, Browse and the memo screens show the stored text as its characters, and a UTF-8 memo is
// edited as its characters; Find takes the key typed in the table's page. The tables are those an
// independent writer made (tests/fixtures/codepages).
#include <filesystem>

#include "app/browse_view.h"
#include "form_fixture.h"
#include "index/index_maintenance.h"
#include "platform/cell_width.h"
#include "platform/utf8.h"
#include "ui/table_text.h"

namespace dbf {
namespace {

const std::string kFixtures = std::string(DBF_SOURCE_DIR) + "/tests/fixtures/codepages/";
const KeyStroke kF10 = key::functionKey(10);
const KeyStroke kCtrlF = platform::keyForCharacter(6);

KeyStroke letter(char c) { return platform::keyForCharacter(static_cast<uint8_t>(c)); }

// Where NAME (C 20), the first field, lies in each fixture's records.
constexpr size_t kNameAt = 1, kNameLength = 20;

class CodePageFormTest : public FormTest {
 protected:
  // A fresh copy of fixture `name` (its table, memo and .cpg files), open in area 1.
  void openFixture(const std::string& name) {
    areas::closeAll();
    const std::string copy = name + static_cast<char>('A' + copies_++);
    for (const char* extension : {".DBF", ".DBT", ".CPG"}) {
      const std::string from = kFixtures + name + extension;
      if (std::filesystem::exists(from)) std::filesystem::copy_file(from, dir_.file(copy + extension));
    }
    table_ = dir_.file(copy);
    areas::useTable(table_);
  }
  // The form on record n: `text` typed over the first field, then F10 saves.
  void typeIntoName(int32_t n, const std::string& text) {
    con_.typeUtf8(text);
    keys({kF10});
    runOn(n);
    EXPECT_EQ(con_.pendingKeys(), 0u);
  }

  int copies_ = 0;
};

TEST_F(CodePageFormTest, TypedCharactersAreStoredAsTheBytesOfTheTablesPage) {
  struct Case {
    const char* table;
    const char* typed;  // UTF-8
    std::string stored;
    int beeps;
  };
  const Case kCases[] = {
      {"W1252", "Škoda €", "\x8A" "koda \x80", 0},
      {"D850", "Øre ß½", "\x9D" "re \xE1\xAB", 0},
      {"R866", "Москва", "\x8C\xAE\xE1\xAA\xA2\xA0", 0},
      {"C1251", "Київ", "\xCA\xE8\xBF\xE2", 0},
      {"U8", "Grüße €", "Gr\xC3\xBC\xC3\x9F" "e \xE2\x82\xAC", 0},
      // A character the page cannot hold beeps and stores nothing.
      {"R866", "A€Ж", "A\x86", 1},
      {"W1252", "OЖ", "O", 1},
      {"D850", "1€", "1", 1},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(std::string(c.table) + " " + c.typed);
    openFixture(c.table);
    const std::string before = storedRecord(1);
    const int beepsBefore = con_.beepCount();
    typeIntoName(1, c.typed);
    const std::string after = storedRecord(1);
    EXPECT_EQ(after.substr(kNameAt, kNameLength), padRight(c.stored, kNameLength));
    EXPECT_EQ(after.substr(kNameAt + kNameLength), before.substr(kNameAt + kNameLength))
        << "every field not typed into keeps its bytes";
    EXPECT_EQ(con_.beepCount() - beepsBefore, c.beeps);
  }
}

TEST_F(CodePageFormTest, AUtf8FieldTakesCharactersUpToItsLastByte) {
  openFixture("U8");
  const std::string before = storedRecord(1);
  // Six euros take 18 of NAME's 20 bytes; a seventh (3 bytes) does not fit and beeps; "é" (2 bytes)
  // fills the field, and typing past its end moves on to CITY, as in any full field.
  std::vector<std::string> shown;
  con_.onKeyRead([&] { shown.push_back(con_.utf8Text(1, RecordForm::kValueColumn, 20)); });
  typeIntoName(1, "€€€€€€€é");
  const std::string euro = "\xE2\x82\xAC";
  EXPECT_EQ(storedRecord(1).substr(kNameAt, kNameLength), euro + euro + euro + euro + euro + euro + "\xC3\xA9");
  EXPECT_EQ(storedRecord(1).substr(kNameAt + kNameLength), before.substr(kNameAt + kNameLength));
  EXPECT_EQ(con_.beepCount(), 1);
  ASSERT_FALSE(shown.empty());
  EXPECT_EQ(shown.back(), "€€€€€€é             ") << "seven characters in a field of 20 bytes";
}

TEST_F(CodePageFormTest, ABrokenSequenceShowsAsOneMarkAndKeepsItsBytes) {
  std::ofstream(dir_.file("CUT.CPG")) << "UTF-8";
  // NAME ends in the first byte of a three-byte character: a writer cut it.
  openTable({{"NAME", 'C', 5, 0}, {"AGE", 'N', 3, 0}}, {{{"ab\xC3\xA9\xE2", "1"}, false}}, 0x03, {}, "CUT");
  std::string firstLine;
  con_.onKeyRead([&] {
    if (firstLine.empty()) firstLine = con_.utf8Text(1, RecordForm::kValueColumn, 5);
  });
  // Through NAME with the cursor keys (nothing typed), then AGE typed and the record saved.
  keys({key::kEnd, key::kLeft, key::kEnter, letter('4'), letter('2'), kF10});
  runOn(1);
  EXPECT_EQ(firstLine, "abé\uFFFD ");
  EXPECT_EQ(storedRecord(1), " ab\xC3\xA9\xE2 42");
}

TEST_F(CodePageFormTest, TheFormAndBrowseShowTheStoredCharacters) {
  struct Case {
    const char* table;
    const char* name;  // record 1's NAME
    const char* city;
  };
  const Case kCases[] = {
      {"W1252", "Café Müller", "Zürich"}, {"D850", "Gruß Øresund", "Ñandú"}, {"R866", "Москва", "Россия"},
      {"C1251", "Київ", "Україна"},       {"U8", "Москва", "Škoda €"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.table);
    openFixture(c.table);
    keys({key::kEscape});
    runOn(1);
    EXPECT_EQ(trimRight(con_.utf8Text(1)), std::string("      NAME: ") + c.name);
    EXPECT_EQ(trimRight(con_.utf8Text(2)), std::string("      CITY: ") + c.city);

    areas::goTop();
    keys({key::kEscape});
    BrowseView browse;
    browse.run(form_);
    // Each column as wide as the field's bytes: NAME 20, CITY 16.
    const std::u32string row = platform::fromUtf8(con_.utf8Text(3));
    EXPECT_EQ(platform::toUtf8(row.substr(0, 38)),
              platform::toUtf8(fitted(platform::fromUtf8(c.name), 20) + U"\u2502" +
                               fitted(platform::fromUtf8(c.city), 16) + U"\u2502"));
  }
}

// Characters two columns wide take two cells: a column of 20 bytes holds six of them (18 bytes, 12
// columns) and its other characters in the columns left.
TEST_F(CodePageFormTest, WideCharactersTakeTwoColumns) {
  openFixture("U8");
  keys({key::kDown, key::kEscape});
  std::vector<std::string> rows;
  con_.onKeyRead([&] { rows.push_back(con_.utf8Text(4, 1, 38)); });
  BrowseView browse;
  browse.run(form_);
  ASSERT_FALSE(rows.empty());
  EXPECT_EQ(rows.back(), "日本語テキスab      │東京            │");
  EXPECT_EQ(con_.screen().cell(6, 4).ch, platform::kWideTail) << "テ starts in column 7";
}

// A double-byte page (Shift-JIS, named by a .cpg file): shown as its characters, typed as its bytes.
TEST_F(CodePageFormTest, ADoubleBytePageIsShownAndTyped) {
  std::ofstream(dir_.file("SJ.CPG")) << "932";
  openTable({{"NAME", 'C', 6, 0}, {"AGE", 'N', 3, 0}}, {{{"\x93\xFA\x96\x7B", "1"}, false}}, 0x03, {}, "SJ");
  std::string shown;
  con_.onKeyRead([&] {
    if (shown.empty()) shown = con_.utf8Text(1, RecordForm::kValueColumn, 6);
  });
  con_.typeUtf8("東京x");  // 93 8C 8B 9E and "x": 5 of NAME's 6 bytes
  keys({kF10});
  runOn(1);
  EXPECT_EQ(shown, "日本  ");
  EXPECT_EQ(storedRecord(1), " \x93\x8C\x8B\x9Ex   1");
  EXPECT_EQ(con_.beepCount(), 0);
}

TEST_F(CodePageFormTest, FindTakesTheKeyTypedInTheTablesPage) {
  openFixture("R866");
  createIndex(areas::currentTable(), dir_.file("BYNAME"), "NAME");
  areas::setIndex(dir_.file("BYNAME"));
  keys({kCtrlF});
  con_.typeUtf8("Санкт");
  keys({key::kEnter, key::kEscape});
  BrowseView browse;
  const BrowseView::Result result = browse.run(form_);
  EXPECT_EQ(result.highlighted, 2);
  EXPECT_EQ(con_.beepCount(), 0);
}

TEST_F(CodePageFormTest, TheMemoEditorTypesInTheTablesPage) {
  openFixture("W1252");
  const std::string memoBefore = dbtBytes();
  // NOTES is the sixth field: "Y" opens the editor, "€ " goes before "naïve", F10 keeps it, F10 saves.
  keys({key::kEnter, key::kEnter, key::kEnter, key::kEnter, key::kEnter, letter('Y')});
  con_.typeUtf8("€ ");
  keys({kF10, kF10});
  std::vector<std::string> memoLines;
  con_.onKeyRead([&] { memoLines.push_back(trimRight(con_.utf8Text(1))); });
  runOn(3);
  EXPECT_NE(dbtBytes().find("\x80 na\xEFve, fa\xE7" "ade"), std::string::npos);
  EXPECT_NE(std::find(memoLines.begin(), memoLines.end(), "€ naïve, façade, Ångström"), memoLines.end());
  EXPECT_EQ(con_.beepCount(), 0);
}

// A UTF-8 memo is edited through the form: typed characters go in as their bytes, Backspace takes a
// whole wide character, the status line counts screen columns, and the memo file holds exactly the text.
TEST_F(CodePageFormTest, AUtf8MemoIsEditedAsItsCharacters) {
  openFixture("U8");
  // NOTES holds "э\nč\r\nемодзі 🙂 日本語": "Y" opens the editor, "Grüße 日本 € " goes before "э", then on
  // the third line End and Backspace take "語"; F10 keeps the memo, F10 saves the record.
  keys({key::kEnter, key::kEnter, key::kEnter, key::kEnter, key::kEnter, letter('Y')});
  con_.typeUtf8("Grüße 日本 € ");
  keys({key::kDown, key::kDown, key::kEnd, key::kBackspace});
  std::vector<std::string> screens;
  con_.onKeyRead([&] {
    std::string text;
    for (int line = 1; line <= 25; ++line) text += trimRight(con_.utf8Text(line)) + "\n";
    screens.push_back(text);
  });
  keys({kF10, kF10});
  runOn(1);
  EXPECT_EQ(con_.pendingKeys(), 0u);
  EXPECT_EQ(con_.beepCount(), 0);
  const std::string memo = "Gr\xC3\xBC\xC3\x9F" "e \xE6\x97\xA5\xE6\x9C\xAC \xE2\x82\xAC \xD1\x8D\r\n\xC4\x8D\r\n"
                           "\xD0\xB5\xD0\xBC\xD0\xBE\xD0\xB4\xD0\xB7\xD1\x96 \xF0\x9F\x99\x82 \xE6\x97\xA5\xE6\x9C\xAC\r\n\x1A";
  EXPECT_NE(dbtBytes().find(memo), std::string::npos);
  // The editor as the Backspace left it: the text, and the cursor's column on the screen.
  ASSERT_GE(screens.size(), 2u);
  const std::string& editor = screens[screens.size() - 2];
  EXPECT_NE(editor.find("Grüße 日本 € э\nč\nемодзі 🙂 日本\n"), std::string::npos) << editor;
  EXPECT_NE(editor.find("Col: 15"), std::string::npos) << editor;
}

// The same in a FoxPro table's .FPT memo file, its page named by a .cpg file.
TEST_F(CodePageFormTest, AUtf8FoxProMemoIsEditedAsItsCharacters) {
  const std::string foxpro = std::string(DBF_SOURCE_DIR) + "/tests/fixtures/foxpro/FP2";
  for (const char* extension : {".DBF", ".FPT"}) std::filesystem::copy_file(foxpro + extension, dir_.file("FP2") + extension);
  std::ofstream(dir_.file("FP2.CPG")) << "UTF-8";
  table_ = dir_.file("FP2");
  areas::useTable(table_);
  // NOTES, the third field, holds "memo one".
  keys({key::kEnter, key::kEnter, letter('Y')});
  con_.typeUtf8("日本 € ");
  keys({kF10, kF10});
  runOn(1);
  EXPECT_EQ(con_.beepCount(), 0);
  EXPECT_NE(fileBytes(table_ + ".FPT").find("\xE6\x97\xA5\xE6\x9C\xAC \xE2\x82\xAC memo one"), std::string::npos);
}

}  // namespace
}  // namespace dbf
