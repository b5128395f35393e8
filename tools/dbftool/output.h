// Output: a large buffer in front of a stdio stream, so that a dump of millions of records costs a
// write per megabyte rather than per field. Text appended is sent as it is (callers convert to UTF-8).
#pragma once

#include <cstdio>
#include <string>
#include <string_view>

namespace dbftool {

class Output {
 public:
  explicit Output(std::FILE* stream) : stream_(stream) { buffer_.reserve(kFlushAt + 4096); }
  ~Output() { flush(); }
  Output(const Output&) = delete;
  Output& operator=(const Output&) = delete;

  // The buffer itself, for code that formats straight into it; call written() afterwards.
  std::string& buffer() { return buffer_; }
  void written() {
    if (buffer_.size() >= kFlushAt) flush();
  }

  Output& operator<<(std::string_view text) {
    buffer_ += text;
    written();
    return *this;
  }
  Output& operator<<(char c) {
    buffer_ += c;
    written();
    return *this;
  }
  Output& operator<<(long long n) { return *this << std::string_view(std::to_string(n)); }

  void flush() {
    if (!buffer_.empty()) std::fwrite(buffer_.data(), 1, buffer_.size(), stream_);
    buffer_.clear();
    std::fflush(stream_);
  }

 private:
  static constexpr size_t kFlushAt = 1 << 20;
  std::FILE* stream_;
  std::string buffer_;
};

}  // namespace dbftool
