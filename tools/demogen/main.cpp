// demogen: writes the demo folder that `make run` opens dbfedit in.
//
//   demogen DIR
//
// DIR (created when missing) gets CUSTOMER.DBF (dBASE III with memo file) and CUSTOMER.DBT: 200
// customers with character, numeric, date, logical and memo fields, names in code page 437 (accents,
// umlauts), some records marked deleted, memos from none to several kilobytes. The data is the same on
// every run (a fixed pseudo-random sequence), so the demo looks the same everywhere. Three indexes are
// made for it the way `dbftool create-index` makes them: CUSTNAME.NDX (NAME, character keys),
// CUSTBAL.NDX (BALANCE, numeric keys) and CUSTDATE.NDX (SINCE, date keys).
#include <cstdio>
#include <exception>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "base/data_file.h"
#include "base/exit_hooks.h"
#include "index/index_maintenance.h"
#include "lists/paged_list.h"
#include "util/dates.h"
#include "writer/dbf_writer.h"
#include "writer/dbt_writer.h"

namespace {

using dbf::writer::FieldSpec;

// A small linear congruential generator: the same sequence on every platform.
class Sequence {
 public:
  uint32_t next() {
    state_ = state_ * 1103515245u + 12345u;
    return (state_ >> 8) & 0xFFFFFF;
  }
  int below(int n) { return static_cast<int>(next() % static_cast<uint32_t>(n)); }
  template <typename T>
  const T& pick(const std::vector<T>& items) {
    return items[static_cast<size_t>(below(static_cast<int>(items.size())))];
  }

 private:
  uint32_t state_ = 20240630;
};

const std::vector<std::string> kFirstNames = {
    "André",  "Anna",   "Béatrice", "Björn", "Carlos", "Chloé",  "Dagmar", "Élodie", "Fatima", "François",
    "Grete",  "Håkon",  "Inés",     "Jürgen", "Karin", "Léa",    "Maël",   "Müge",   "Nils",   "Noël",
    "Olaf",   "Paola",  "René",     "Sören", "Thaïs",  "Ulrike", "Víctor", "Wiebke", "Yusuf",  "Zoë",
};
const std::vector<std::string> kLastNames = {
    "Müller",  "Schäfer", "Lefèvre", "Åström",  "Núñez",   "Gonçalves", "Böhm",   "Dubois", "Köhler",
    "García",  "Ibáñez",  "Öberg", "Weiß",    "Brontë",  "Françoise", "Jäger",  "Peña",   "Ångström",
    "Zürcher", "Hübner",  "Rossi",   "Lindqvist", "Fähnrich", "Mañas", "Göbel",  "Krüger", "Dvorák",
};
const std::vector<std::string> kCities = {
    "Zürich", "Düsseldorf", "Genève", "Málaga", "Tórshavn", "Köln", "Besançon", "Göteborg", "Montréal",
    "Sevilla", "Praha", "Wien", "Reykjavík", "Lyon", "Münster", "Ålesund", "Córdoba", "Nürnberg",
};
const std::vector<std::string> kWords = {
    "order",   "delivery", "invoice", "payment", "customer", "called",  "asked",   "about",  "the",
    "new",     "catalogue", "prices", "were",    "confirmed", "by",     "letter",  "and",    "phone",
    "discount", "agreed",   "for",    "next",    "season",   "samples", "sent",    "to",     "office",
    "visit",   "planned",   "in",     "spring",  "contract", "renewed", "terms",   "net",    "days",
};

std::string sentence(Sequence& seq) {
  int words = 6 + seq.below(12);
  std::string text;
  for (int i = 0; i < words; ++i) {
    std::string w = seq.pick(kWords);
    if (i == 0) w[0] = static_cast<char>(w[0] - 'a' + 'A');
    text += (i ? " " : "") + w;
  }
  return text + ".";
}

// Paragraphs of sentences; lines end with CR LF as dBASE writes them.
std::string memoText(Sequence& seq, int paragraphs) {
  std::string text;
  for (int p = 0; p < paragraphs; ++p) {
    if (p) text += "\r\n";
    int sentences = 1 + seq.below(8);
    std::string paragraph;
    for (int s = 0; s < sentences; ++s) paragraph += (s ? " " : "") + sentence(seq);
    text += paragraph + "\r\n";
  }
  return text;
}

// Text in code page 437; every demo name has to exist there.
std::string cp437(const std::string& utf8) {
  std::string text = dbf::writer::utf8ToCp437(utf8);
  if (text.find('?') != std::string::npos) throw std::runtime_error("not in code page 437: " + utf8);
  return text;
}

std::string twoDigits(int n) { return (n < 10 ? "0" : "") + std::to_string(n); }

void writeCustomers(const std::string& dir) {
  const std::vector<FieldSpec> fields = {
      {"CUSTNO", 'N', 6, 0}, {"NAME", 'C', 30},     {"CITY", 'C', 20},  {"SINCE", 'D', 8},
      {"BALANCE", 'N', 10, 2}, {"ACTIVE", 'L', 1}, {"NOTES", 'M', 10},
  };
  dbf::writer::TableOptions options;
  options.version = 0x83;
  dbf::writer::DbtWriter memos(dir + "/CUSTOMER.DBT", dbf::writer::DbtLayout::kDbase3);
  dbf::writer::DbfWriter table(dir + "/CUSTOMER.DBF", fields, options);
  Sequence seq;
  for (int i = 1; i <= 200; ++i) {
    std::string name = seq.pick(kFirstNames) + " " + seq.pick(kLastNames);
    std::string city = seq.pick(kCities);
    std::string since = std::to_string(1985 + seq.below(39)) + twoDigits(1 + seq.below(12)) +
                        twoDigits(1 + seq.below(28));
    if (i % 23 == 0) since.clear();  // a few customers without a date
    int cents = static_cast<int>(seq.next() % 5000000) - 500000;
    std::string balance = std::to_string(cents / 100) + "." + twoDigits(std::abs(cents % 100));
    if (cents < 0 && cents > -100) balance = "-" + balance;
    std::string active = seq.below(5) ? "T" : "F";
    std::string memo;
    int kind = seq.below(10);
    if (kind >= 4 && kind < 8) memo = memoText(seq, 1);
    else if (kind == 8) memo = memoText(seq, 3 + seq.below(4));
    else if (kind == 9) memo = memoText(seq, 20 + seq.below(20));  // several kilobytes
    uint32_t block = memos.add(memo);  // the memo words are ASCII
    table.add({std::to_string(1000 + i), cp437(name), cp437(city), since,
               balance, active, dbf::writer::memoFieldText(block)},
              i % 17 == 0);
  }
  table.finish();
  memos.finish();
}

void writeCustomerIndexes(const std::string& dir) {
  dbf::IndexedTable table(dir + "/CUSTOMER");
  table.open();
  dbf::createIndex(table, dir + "/CUSTNAME", "NAME");
  dbf::createIndex(table, dir + "/CUSTBAL", "BALANCE");
  dbf::createIndex(table, dir + "/CUSTDATE", "SINCE");
  table.close();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: demogen DIR\n");
    return 64;
  }
  dbf::DataFile::initLayer();
  dbf::initDateSettings();
  dbf::PagedList::initLayer();
  try {
    std::filesystem::create_directories(argv[1]);
    writeCustomers(argv[1]);
    writeCustomerIndexes(argv[1]);
  } catch (const std::exception& e) {
    dbf::runExitHooks();
    std::fprintf(stderr, "demogen: %s\n", e.what());
    return 1;
  }
  dbf::runExitHooks();
  return 0;
}
