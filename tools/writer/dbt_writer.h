// DbtWriter: creates a DBT memo file from given memo texts, for test fixtures and demo data.
//
// The engine never creates memo files; this writer does, outside the engine, in either layout:
//   - dBASE III (table version byte 0x83): each memo's text from byte 0 of its first block, then two
//     0x1A bytes (one when only one byte of the last block is left), the rest of the block zero.
//   - dBASE IV (table version byte 0x8B): each memo's first block starts with FF FF, the 16-bit text
//     offset 8 and the 32-bit length (text + 8); the text follows, the rest of the last block zero.
// Block 0 is the header: bytes 0-3 hold the next free block (for dBASE IV also the head of the free
// chain, which is the end of the file here since nothing is freed); the dBASE IV header also carries
// the block size 512 at bytes 20-21. Memos are written one after the other from block 1.
//
// Texts are the bytes as stored (code page 437, lines ended by CR LF, a soft return as 8D 0A). An empty
// text gets no block: its block number is 0, which a memo field reads as "no memo".
//
// Usage: construct with the path and layout (the file is created or cut to empty at once), add() every
// memo in turn and store the block number it answers in the record's memo field (as a 10-character
// right-aligned decimal), then finish() (or let the destructor do it) to write the header. Failures
// throw std::runtime_error naming the file.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace platform {
class DosFile;
}

namespace dbf::writer {

enum class DbtLayout : uint8_t {
  kDbase3 = 0x83,  // the table's version byte for this layout
  kDbase4 = 0x8B,
};

class DbtWriter {
 public:
  DbtWriter(const std::string& path, DbtLayout layout);
  ~DbtWriter();  // finishes the file when finish() was not called (errors are swallowed there)
  DbtWriter(const DbtWriter&) = delete;
  DbtWriter& operator=(const DbtWriter&) = delete;

  // Appends one memo; answers its first block (0 for an empty text, which writes nothing).
  uint32_t add(const std::string& text);
  // Writes the header and closes the file.
  void finish();

  uint32_t nextFreeBlock() const { return nextBlock_; }

 private:
  std::string path_;
  DbtLayout layout_;
  std::unique_ptr<platform::DosFile> file_;
  uint32_t nextBlock_ = 1;
  bool finished_ = false;
};

// Writes a whole memo file at once; answers the block number of each text (0 for empty texts).
std::vector<uint32_t> writeDbtFile(const std::string& path, DbtLayout layout,
                                   const std::vector<std::string>& texts);

// The memo field's stored form of a block number: 10 characters, right-aligned, blank for 0.
std::string memoFieldText(uint32_t block);

}  // namespace dbf::writer
