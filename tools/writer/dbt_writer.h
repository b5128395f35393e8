// DbtWriter: creates a DBT memo file from given memo texts, for test fixtures and demo data.
//
// The engine never creates memo files; this writer does, outside the engine, in either layout:
//   - dBASE III (table version byte 0x83): each memo's text from byte 0 of its first block, then two
//     0x1A bytes (one when only one byte of the last block is left), the rest of the block zero.
//   - dBASE IV (table version byte 0x8B): each memo's first block starts with FF FF, the 16-bit text
//     offset 8 and the 32-bit length (text + 8); the text follows, the rest of the last block zero.
// Block 0 is the header: bytes 0-3 hold the next free block (for dBASE IV also the head of the free
// chain, which is the end of the file here since nothing is freed); the dBASE IV header also carries
// the block size at bytes 20-21. dBASE III blocks are 512 bytes; dBASE IV blocks may be of another size
// (1024, 2048, ... as dBASE IV's SET BLOCKSIZE gives them). The header takes 512 bytes, or one block
// when blocks are larger; memos are written one after the other from the first block after it.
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
  // `blockSize` other than 512 is for the dBASE IV layout only (at least 64 bytes).
  DbtWriter(const std::string& path, DbtLayout layout, uint32_t blockSize = 512);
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
  uint32_t blockSize_;
  std::unique_ptr<platform::DosFile> file_;
  uint32_t nextBlock_ = 1;
  bool finished_ = false;
};

// Writes a whole memo file at once; answers the block number of each text (0 for empty texts).
std::vector<uint32_t> writeDbtFile(const std::string& path, DbtLayout layout,
                                   const std::vector<std::string>& texts, uint32_t blockSize = 512);

// The memo field's stored form of a block number: 10 characters, right-aligned, blank for 0.
std::string memoFieldText(uint32_t block);

}  // namespace dbf::writer
