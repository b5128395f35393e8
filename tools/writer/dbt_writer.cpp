// Writes DBT memo files of both layouts; see dbt_writer.h for the layouts and the header.
#include "writer/dbt_writer.h"

#include <cstring>
#include <stdexcept>

#include "platform/dos_file.h"

namespace dbf::writer {

namespace {

constexpr size_t kHeaderBytes = 512;

void put32(std::string& image, size_t at, uint32_t value) {
  for (int i = 0; i < 4; ++i) image[at + i] = static_cast<char>((value >> (8 * i)) & 0xFF);
}

void put16(std::string& image, size_t at, uint16_t value) {
  image[at] = static_cast<char>(value & 0xFF);
  image[at + 1] = static_cast<char>(value >> 8);
}

}  // namespace

DbtWriter::DbtWriter(const std::string& path, DbtLayout layout, uint32_t blockSize)
    : path_(path), layout_(layout), blockSize_(blockSize), file_(std::make_unique<platform::DosFile>()) {
  if (blockSize_ < 64 || blockSize_ > 65535 || (layout_ == DbtLayout::kDbase3 && blockSize_ != 512))
    throw std::runtime_error("memo file " + path_ + ": no such block size for its layout");
  nextBlock_ = static_cast<uint32_t>((kHeaderBytes + blockSize_ - 1) / blockSize_);
  if (file_->create(path_, platform::kOpenReadWriteCompat) != 0)
    throw std::runtime_error("cannot create memo file " + path_);
  // A header in place at once, so an unfinished file still has one.
  std::string header(size_t{nextBlock_} * blockSize_, '\0');
  size_t put = 0;
  if (file_->writeAt(0, header.data(), header.size(), put) != 0 || put != header.size())
    throw std::runtime_error("cannot write memo file " + path_);
}

DbtWriter::~DbtWriter() {
  try {
    finish();
  } catch (...) {
  }
}

uint32_t DbtWriter::add(const std::string& text) {
  if (finished_) throw std::runtime_error("memo file " + path_ + " is already finished");
  if (text.empty()) return 0;
  std::string image;
  if (layout_ == DbtLayout::kDbase3) {
    image = text + "\x1A\x1A";
    // When the text leaves exactly one byte of its last block, that byte takes the only end mark.
    if (image.size() % blockSize_ == 1) image.pop_back();
  } else {
    image.assign(8, '\0');
    put16(image, 0, 0xFFFF);
    put16(image, 2, 8);
    put32(image, 4, static_cast<uint32_t>(text.size() + 8));
    image += text;
  }
  // Whole blocks, the rest zero: (n div size) + 1 blocks for n bytes of text (+ 8 for dBASE IV).
  size_t blocks = (layout_ == DbtLayout::kDbase3 ? text.size() : text.size() + 8) / blockSize_ + 1;
  image.resize(blocks * blockSize_, '\0');
  uint32_t first = nextBlock_;
  size_t put = 0;
  if (file_->writeAt(static_cast<uint64_t>(first) * blockSize_, image.data(), image.size(), put) != 0 ||
      put != image.size())
    throw std::runtime_error("cannot write memo file " + path_);
  nextBlock_ += static_cast<uint32_t>(blocks);
  return first;
}

void DbtWriter::finish() {
  if (finished_) return;
  finished_ = true;
  std::string header(kHeaderBytes, '\0');
  put32(header, 0, nextBlock_);
  if (layout_ == DbtLayout::kDbase3) {
    header[16] = 0x03;  // dBASE III writes its version here
  } else {
    put16(header, 20, static_cast<uint16_t>(blockSize_));  // block size, read by other dBASE IV readers
  }
  size_t put = 0;
  int rc = file_->writeAt(0, header.data(), header.size(), put);
  int closeRc = file_->close();
  if (rc != 0 || put != header.size() || closeRc != 0)
    throw std::runtime_error("cannot write memo file " + path_);
}

std::vector<uint32_t> writeDbtFile(const std::string& path, DbtLayout layout,
                                   const std::vector<std::string>& texts, uint32_t blockSize) {
  DbtWriter writer(path, layout, blockSize);
  std::vector<uint32_t> blocks;
  blocks.reserve(texts.size());
  for (const std::string& text : texts) blocks.push_back(writer.add(text));
  writer.finish();
  return blocks;
}

std::string memoFieldText(uint32_t block) {
  if (block == 0) return std::string(10, ' ');
  std::string digits = std::to_string(block);
  return std::string(10 - digits.size(), ' ') + digits;
}

}  // namespace dbf::writer
