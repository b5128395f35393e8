// Writes DBF tables; see dbf_writer.h for the layout and the value alignment.
#include "writer/dbf_writer.h"

#include <array>
#include <stdexcept>

#include "platform/dos_file.h"

namespace dbf::writer {

namespace {

constexpr size_t kBufferBytes = 1 << 20;

void put16(std::string& image, size_t at, uint16_t value) {
  image[at] = static_cast<char>(value & 0xFF);
  image[at + 1] = static_cast<char>(value >> 8);
}

void put32(std::string& image, size_t at, uint32_t value) {
  for (int i = 0; i < 4; ++i) image[at + i] = static_cast<char>((value >> (8 * i)) & 0xFF);
}

bool leftAligned(char type) { return type == 'C' || type == 'D' || type == 'L'; }

uint16_t recordSizeOf(const std::vector<FieldSpec>& fields) {
  size_t size = 1;
  for (const FieldSpec& f : fields) size += f.length;
  if (size > 0xFFFF) throw std::invalid_argument("the fields are too long for one record");
  return static_cast<uint16_t>(size);
}

uint16_t headerSizeOf(const std::vector<FieldSpec>& fields) {
  size_t size = 32 + 32 * fields.size() + 1;
  if (size > 0xFFFF) throw std::invalid_argument("too many fields for one header");
  return static_cast<uint16_t>(size);
}

void writeAll(platform::DosFile& file, uint64_t at, const std::string& bytes, const std::string& path) {
  size_t put = 0;
  if (file.writeAt(at, bytes.data(), bytes.size(), put) != 0 || put != bytes.size())
    throw std::runtime_error("cannot write table file " + path);
}

constexpr char16_t kUpperHalf[128] = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7, 0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE,
    0x00EC, 0x00C4, 0x00C5, 0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9, 0x00FF, 0x00D6,
    0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192, 0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA,
    0x00BA, 0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB, 0x2591, 0x2592, 0x2593, 0x2502,
    0x2524, 0x2561, 0x2562, 0x2556, 0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510, 0x2514,
    0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F, 0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550,
    0x256C, 0x2567, 0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B, 0x256A, 0x2518, 0x250C,
    0x2588, 0x2584, 0x258C, 0x2590, 0x2580, 0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4,
    0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229, 0x2261, 0x00B1, 0x2265, 0x2264, 0x2320,
    0x2321, 0x00F7, 0x2248, 0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0,
};

struct Encoded {
  char bytes[3];
  uint8_t length;
};

constexpr std::array<Encoded, 256> buildTable() {
  std::array<Encoded, 256> table{};
  for (int b = 0; b < 256; ++b) {
    char32_t c = b < 0x80 ? static_cast<char32_t>(b) : kUpperHalf[b - 0x80];
    Encoded& e = table[b];
    if (c < 0x80) {
      e.bytes[0] = static_cast<char>(c);
      e.length = 1;
    } else if (c < 0x800) {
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

constexpr std::array<Encoded, 256> kTable = buildTable();

}  // namespace

std::string_view cp437CharAsUtf8(unsigned char byte) { return {kTable[byte].bytes, kTable[byte].length}; }

std::string cp437ToUtf8(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char ch : text) out += cp437CharAsUtf8(static_cast<unsigned char>(ch));
  return out;
}

std::string utf8ToCp437(std::string_view text) {
  std::string out;
  for (size_t i = 0; i < text.size();) {
    auto lead = static_cast<unsigned char>(text[i]);
    size_t length = lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
    std::string_view encoded = text.substr(i, length);
    i += length;
    if (length == 1) {
      out += lead < 0x80 ? static_cast<char>(lead) : '?';
      continue;
    }
    char found = '?';
    for (int b = 0x80; b < 0x100; ++b) {
      if (cp437CharAsUtf8(static_cast<unsigned char>(b)) == encoded) found = static_cast<char>(b);
    }
    out += found;
  }
  return out;
}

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
  image[1] = static_cast<char>(options.year - 1900);
  image[2] = static_cast<char>(options.month);
  image[3] = static_cast<char>(options.day);
  put32(image, 4, recordCount);
  put16(image, 8, headerSize);
  put16(image, 10, recordSizeOf(fields));
  for (size_t i = 0; i < fields.size(); ++i) {
    const FieldSpec& f = fields[i];
    if (f.name.size() > 11) throw std::invalid_argument("field name " + f.name + " is too long");
    size_t at = 32 + 32 * i;
    image.replace(at, f.name.size(), f.name);
    image[at + 11] = f.type;
    image[at + 16] = static_cast<char>(f.length);
    image[at + 17] = static_cast<char>(f.decimals);
  }
  image[headerSize - 1] = 0x0D;
  return image;
}

DbfWriter::DbfWriter(const std::string& path, std::vector<FieldSpec> fields, TableOptions options)
    : path_(path), fields_(std::move(fields)), options_(options),
      file_(std::make_unique<platform::DosFile>()) {
  headerSize_ = headerSizeOf(fields_);
  recordSize_ = recordSizeOf(fields_);
  if (file_->create(path_, platform::kOpenReadWriteCompat) != 0)
    throw std::runtime_error("cannot create table file " + path_);
  // The header in place at once, so an unfinished file is still a table.
  writeAll(*file_, 0, headerImage(fields_, options_, 0), path_);
  buffer_.reserve(kBufferBytes + recordSize_);
}

DbfWriter::~DbfWriter() {
  try {
    finish();
  } catch (...) {
  }
}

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
  if (recordBytes.size() != recordSize_)
    throw std::invalid_argument("a record of table " + path_ + " takes " + std::to_string(recordSize_) +
                                " bytes");
  buffer_ += recordBytes;
  ++count_;
  if (buffer_.size() >= kBufferBytes) flushBuffer();
}

void DbfWriter::flushBuffer() {
  if (buffer_.empty()) return;
  writeAll(*file_, headerSize_ + written_, buffer_, path_);
  written_ += buffer_.size();
  buffer_.clear();
}

void DbfWriter::finish() {
  if (finished_) return;
  finished_ = true;
  if (options_.endMark) buffer_ += '\x1A';
  flushBuffer();
  writeAll(*file_, 0, headerImage(fields_, options_, count_), path_);
  if (file_->close() != 0) throw std::runtime_error("cannot close table file " + path_);
}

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
  writer.finish();
}

}  // namespace dbf::writer
