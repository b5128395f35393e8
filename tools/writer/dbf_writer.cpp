// Writes DBF tables; see dbf_writer.h for the layout and the value alignment.
#include "writer/dbf_writer.h"

#include <array>
#include <stdexcept>

#include "platform/cp437.h"
#include "platform/dos_file.h"

namespace dbf::writer {

namespace {

// Fill level at which addRaw writes the collected records out, so that small records share one
// file write.
constexpr size_t kBufferBytes = 1 << 20;

// Low byte first: 0x0141 is stored as 41 01. The image must already reach past at + 1, since
// nothing here makes it grow.
void put16(std::string& image, size_t at, uint16_t value) {
  image[at] = static_cast<char>(value & 0xFF);
  image[at + 1] = static_cast<char>(value >> 8);
}

void put32(std::string& image, size_t at, uint32_t value) {
  for (int i = 0; i < 4; ++i) image[at + i] = static_cast<char>((value >> (8 * i)) & 0xFF);
}

bool leftAligned(char type) { return type == 'C' || type == 'D' || type == 'L'; }

// Starts at 1 for the deletion mark that precedes the fields. The sum is kept in size_t so that a
// total above 65535 is caught before it is narrowed to the 16 bits the header has for it.
uint16_t recordSizeOf(const std::vector<FieldSpec>& fields) {
  size_t size = 1;
  for (const FieldSpec& f : fields) size += f.length;
  if (size > 0xFFFF) throw std::invalid_argument("the fields are too long for one record");
  return static_cast<uint16_t>(size);
}

// 32 fixed bytes, 32 for each field and one closing byte: seven fields give 32 + 224 + 1 = 257.
uint16_t headerSizeOf(const std::vector<FieldSpec>& fields) {
  size_t size = 32 + 32 * fields.size() + 1;
  if (size > 0xFFFF) throw std::invalid_argument("too many fields for one header");
  return static_cast<uint16_t>(size);
}

// A write that reports success but stores fewer bytes than asked also counts as a failure.
void writeAll(platform::DosFile& file, uint64_t at, const std::string& bytes, const std::string& path) {
  size_t put = 0;
  if (file.writeAt(at, bytes.data(), bytes.size(), put) != 0 || put != bytes.size())
    throw std::runtime_error("cannot write table file " + path);
}

// One character's UTF-8 without a closing zero; only the first length bytes count.
struct Encoded {
  char bytes[3];
  uint8_t length;
};

// UTF-8 of every code page 437 byte; bytes below 0x80 stay themselves (control bytes included, so line
// ends in memo texts survive), the upper half takes the console's CP437 table.
std::array<Encoded, 256> buildTable() {
  std::array<Encoded, 256> table{};
  for (int b = 0; b < 256; ++b) {
    char32_t c = b < 0x80 ? static_cast<char32_t>(b) : platform::cp437ToUnicode(static_cast<uint8_t>(b));
    Encoded& e = table[b];
    if (c < 0x80) {
      e.bytes[0] = static_cast<char>(c);
      e.length = 1;
    } else if (c < 0x800) {
      // Two-byte form: 0x82 is U+00E9, which becomes C3 A9.
      e.bytes[0] = static_cast<char>(0xC0 | (c >> 6));
      e.bytes[1] = static_cast<char>(0x80 | (c & 0x3F));
      e.length = 2;
    } else {
      e.bytes[0] = static_cast<char>(0xE0 | (c >> 12));
      e.bytes[1] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      e.bytes[2] = static_cast<char>(0x80 | (c & 0x3F));
      e.length = 3;
    }
  }
  return table;
}

// Built once and never changed, so the views that cp437CharAsUtf8 returns into it stay valid after
// the call.
const std::array<Encoded, 256> kTable = buildTable();

}  // namespace

std::string_view cp437CharAsUtf8(unsigned char byte) { return {kTable[byte].bytes, kTable[byte].length}; }

std::string cp437ToUtf8(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char ch : text) out += cp437CharAsUtf8(static_cast<unsigned char>(ch));
  return out;
}

// Gives one byte per UTF-8 sequence, and '?' for whatever code page 437 lacks. A real '?' in the
// text looks the same in the result, so a caller that searches for '?' to find failures must not
// pass one in.
std::string utf8ToCp437(std::string_view text) {
  std::string out;
  for (size_t i = 0; i < text.size();) {
    auto lead = static_cast<unsigned char>(text[i]);
    // The lead byte alone decides the length. A stray continuation byte (0x80 to 0xBF) counts as
    // one byte and becomes '?'. A sequence cut off by the end of the text is shortened by substr
    // and then matches no table entry.
    size_t length = lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
    std::string_view encoded = text.substr(i, length);
    i += length;
    if (length == 1) {
      out += lead < 0x80 ? static_cast<char>(lead) : '?';
      continue;
    }
    char found = '?';
    // Searches the upper half of the table by comparing encoded bytes; four-byte sequences cannot
    // match, as entries hold at most three.
    for (int b = 0x80; b < 0x100; ++b) {
      if (cp437CharAsUtf8(static_cast<unsigned char>(b)) == encoded) found = static_cast<char>(b);
    }
    out += found;
  }
  return out;
}

// Pads with blanks to the exact field length, which keeps every record the same size. "12.50" in
// an N field of length 10 gets five blanks in front; an empty value becomes all blanks. A value
// that is too long throws instead of being cut.
std::string storedText(const FieldSpec& field, const std::string& value) {
  if (value.size() > field.length)
    throw std::invalid_argument("value \"" + value + "\" is too long for field " + field.name);
  std::string fill(field.length - value.size(), ' ');
  return leftAligned(field.type) ? value + fill : fill + value;
}

std::string headerImage(const std::vector<FieldSpec>& fields, const TableOptions& options,
                        uint32_t recordCount) {
  uint16_t headerSize = headerSizeOf(fields);
  std::string image(headerSize, '\0');
  image[0] = static_cast<char>(options.version);
  // The year is kept as an offset from 1900, so 2024 is stored as 124.
  image[1] = static_cast<char>(options.year - 1900);
  image[2] = static_cast<char>(options.month);
  image[3] = static_cast<char>(options.day);
  put32(image, 4, recordCount);
  put16(image, 8, headerSize);
  put16(image, 10, recordSizeOf(fields));
  image[29] = static_cast<char>(options.languageDriver);
  for (size_t i = 0; i < fields.size(); ++i) {
    const FieldSpec& f = fields[i];
    if (f.name.size() > 11) throw std::invalid_argument("field name " + f.name + " is too long");
    size_t at = 32 + 32 * i;
    // Replaces as many bytes as it inserts, so the image keeps its size and later offsets hold.
    // The zeros already there fill up a shorter name.
    image.replace(at, f.name.size(), f.name);
    image[at + 11] = f.type;
    image[at + 16] = static_cast<char>(f.length);
    image[at + 17] = static_cast<char>(f.decimals);
  }
  // Marks the end of the field descriptors, in the last byte that headerSizeOf counted.
  image[headerSize - 1] = 0x0D;
  return image;
}

DbfWriter::DbfWriter(const std::string& path, std::vector<FieldSpec> fields, TableOptions options)
    : path_(path), fields_(std::move(fields)), options_(options),
      file_(std::make_unique<platform::DosFile>()) {
  // Both sizes are worked out before the file is created, so a field list that exceeds either
  // limit throws without touching the disk.
  headerSize_ = headerSizeOf(fields_);
  recordSize_ = recordSizeOf(fields_);
  if (file_->create(path_, platform::kOpenReadWriteCompat) != 0)
    throw std::runtime_error("cannot create table file " + path_);
  // The header in place at once, so an unfinished file is still a table.
  writeAll(*file_, 0, headerImage(fields_, options_, 0), path_);
  // The buffer is below the limit before each record is added, so room for one record more spares
  // it from growing.
  buffer_.reserve(kBufferBytes + recordSize_);
}

// A destructor must not throw, so errors are swallowed here. Call finish() directly to learn
// whether the table was completely written.
DbfWriter::~DbfWriter() {
  try {
    finish();
  } catch (...) {
  }
}

// Takes one value per field, in field order and already in the table's own encoding, since
// storedText measures and pads bytes.
void DbfWriter::add(const std::vector<std::string>& values, bool deleted) {
  if (values.size() != fields_.size())
    throw std::invalid_argument("a record of table " + path_ + " needs " + std::to_string(fields_.size()) +
                                " values");
  std::string record(1, deleted ? '*' : ' ');
  for (size_t i = 0; i < fields_.size(); ++i) record += storedText(fields_[i], values[i]);
  addRaw(record);
}

void DbfWriter::addRaw(const std::string& recordBytes) {
  if (finished_) throw std::runtime_error("table file " + path_ + " is already finished");
  // Readers find a record by multiplying its number by the record size, so one record of another
  // length would shift all that follow.
  if (recordBytes.size() != recordSize_)
    throw std::invalid_argument("a record of table " + path_ + " takes " + std::to_string(recordSize_) +
                                " bytes");
  buffer_ += recordBytes;
  ++count_;
  if (buffer_.size() >= kBufferBytes) flushBuffer();
}

// Appends the buffer behind the header and what was written before. written_ and the buffer change
// only after the write succeeds, so a failed flush leaves both as they were.
void DbfWriter::flushBuffer() {
  if (buffer_.empty()) return;
  writeAll(*file_, headerSize_ + written_, buffer_, path_);
  written_ += buffer_.size();
  buffer_.clear();
}

void DbfWriter::finish() {
  if (finished_) return;
  // Set before the writes, so that after a failure the destructor does not run them a second time.
  finished_ = true;
  // The end mark goes through the buffer but is not counted as a record.
  if (options_.endMark) buffer_ += '\x1A';
  flushBuffer();
  // The header is rewritten last, when count_ is final and the records are in place; until then it
  // says 0 records.
  writeAll(*file_, 0, headerImage(fields_, options_, count_), path_);
  if (file_->close() != 0) throw std::runtime_error("cannot close table file " + path_);
}

// Builds in memory the same layout DbfWriter puts in a file: header, records, optional end mark.
// The count is known beforehand, so the header is made once.
std::string tableImage(const std::vector<FieldSpec>& fields, const std::vector<RecordSpec>& records,
                       const TableOptions& options) {
  std::string image = headerImage(fields, options, static_cast<uint32_t>(records.size()));
  for (const RecordSpec& r : records) {
    if (r.values.size() != fields.size()) throw std::invalid_argument("a record needs one value per field");
    image += r.deleted ? '*' : ' ';
    for (size_t i = 0; i < fields.size(); ++i) image += storedText(fields[i], r.values[i]);
  }
  if (options.endMark) image += '\x1A';
  return image;
}

void writeDbfFile(const std::string& path, const std::vector<FieldSpec>& fields,
                  const std::vector<RecordSpec>& records, const TableOptions& options) {
  DbfWriter writer(path, fields, options);
  for (const RecordSpec& r : records) writer.add(r);
  // Called here so that a failure reaches the caller; the destructor would hide it.
  writer.finish();
}

}  // namespace dbf::writer
