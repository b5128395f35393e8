// Output: a large buffer in front of a stdio stream, so that a dump of millions of records costs a
// write per megabyte rather than per field. Text appended is sent as it is (callers convert to UTF-8).
//
// Code that formats in bulk asks for room (`room(n)` gives a pointer to n writable bytes), writes there
// and hands back the end of what it wrote (`advance`); the buffer is sent whenever it passes 1 MB.
#pragma once

#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace dbftool {

class Output {
 public:
  explicit Output(std::FILE* stream) : stream_(stream), buffer_(kFlushAt + 65536) {}
  ~Output() { flush(); }
  Output(const Output&) = delete;
  Output& operator=(const Output&) = delete;

  char* room(size_t n) {
    if (used_ + n > buffer_.size()) {
      flush();
      if (n > buffer_.size()) buffer_.resize(n);
    }
    return buffer_.data() + used_;
  }
  void advance(char* end) {
    used_ = static_cast<size_t>(end - buffer_.data());
    if (used_ >= kFlushAt) flush();
  }

  Output& operator<<(std::string_view text) {
    char* at = room(text.size());
    if (!text.empty()) std::memcpy(at, text.data(), text.size());
    advance(at + text.size());
    return *this;
  }
  Output& operator<<(char c) { return *this << std::string_view(&c, 1); }
  Output& operator<<(long long n) { return *this << std::string_view(std::to_string(n)); }

  void flush() {
    if (used_ > 0) std::fwrite(buffer_.data(), 1, used_, stream_);
    used_ = 0;
    std::fflush(stream_);
  }

 private:
  static constexpr size_t kFlushAt = 1 << 20;
  std::FILE* stream_;
  std::vector<char> buffer_;
  size_t used_ = 0;
};

}  // namespace dbftool
