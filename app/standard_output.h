// SPDX-License-Identifier: MIT
// Standard output as a stream buffer of the program's own, written straight through its file
// descriptor, so that the reason a write failed is the one that write gave.
#ifndef STANDARD_OUTPUT_H_
#define STANDARD_OUTPUT_H_

#include <array>
#include <streambuf>

class StandardOutputBuffer : public std::streambuf {
 public:
  StandardOutputBuffer();
  StandardOutputBuffer(const StandardOutputBuffer&) = delete;
  StandardOutputBuffer& operator=(const StandardOutputBuffer&) = delete;

  // The errno of the first write, or of the close, that failed; 0 while all have succeeded. After
  // a failure nothing more is written: every later write fails at once, with the same reason.
  int error() const { return error_; }

  // Writes what is buffered and closes standard output, as a careful filter does at its end: a
  // failure that only the close reports (a disk on the network, say) is a failure too. Returns
  // whether every write and the close succeeded; error() tells why not.
  bool close();

 protected:
  int_type overflow(int_type c) override;
  std::streamsize xsputn(const char* text, std::streamsize length) override;
  int sync() override;

 private:
  // Writes all of [text, text + length) unless a write fails; records the first failure.
  bool writeAll(const char* text, std::streamsize length);
  bool drain();

  std::array<char, 1 << 16> buffer_;
  int error_ = 0;
};

#endif  // STANDARD_OUTPUT_H_
