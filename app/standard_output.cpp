// SPDX-License-Identifier: MIT
#include "standard_output.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>

StandardOutputBuffer::StandardOutputBuffer() {
  setp(buffer_.data(), buffer_.data() + buffer_.size());
}

bool StandardOutputBuffer::writeAll(const char* text, std::streamsize length) {
  while (error_ == 0 && length > 0) {
    const ssize_t wrote = write(STDOUT_FILENO, text, static_cast<std::size_t>(length));
    if (wrote < 0 && errno == EINTR) {
      continue;
    }
    if (wrote <= 0) {
      error_ = wrote < 0 ? errno : EIO;  // a write that takes nothing and says no reason
      break;
    }
    text += wrote;
    length -= wrote;
  }
  return error_ == 0;
}

bool StandardOutputBuffer::drain() {
  const bool wrote = writeAll(pbase(), pptr() - pbase());
  setp(buffer_.data(), buffer_.data() + buffer_.size());
  return wrote;
}

StandardOutputBuffer::int_type StandardOutputBuffer::overflow(int_type c) {
  if (!drain()) {
    return traits_type::eof();
  }
  if (!traits_type::eq_int_type(c, traits_type::eof())) {
    *pptr() = traits_type::to_char_type(c);
    pbump(1);
  }
  return traits_type::not_eof(c);
}

std::streamsize StandardOutputBuffer::xsputn(const char* text, std::streamsize length) {
  if (error_ != 0) {
    return 0;
  }
  if (length <= epptr() - pptr()) {
    std::memcpy(pptr(), text, static_cast<std::size_t>(length));
    pbump(static_cast<int>(length));
    return length;
  }
  // Too long for what is left: what is buffered goes first, then this straight through.
  if (!drain() || !writeAll(text, length)) {
    return 0;
  }
  return length;
}

int StandardOutputBuffer::sync() {
  return drain() ? 0 : -1;
}

bool StandardOutputBuffer::close() {
  const bool drained = drain();
  // On Linux the descriptor is closed even when close() is interrupted: that is no failure.
  if (::close(STDOUT_FILENO) != 0 && errno != EINTR && error_ == 0) {
    error_ = errno;
  }
  return drained && error_ == 0;
}
