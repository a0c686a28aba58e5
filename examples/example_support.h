// SPDX-License-Identifier: MIT
// What the teaching examples share: reading a whole number from the command line, and the one
// check of standard output at the end.
#ifndef EXAMPLE_SUPPORT_H_
#define EXAMPLE_SUPPORT_H_

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>

// `text` read as a whole number of type T, all of it (a sign allowed, nothing else around the
// digits), or nothing where it is not one or lies beyond T.
template <typename T>
std::optional<T> wholeNumber(std::string_view text) {
  if (text.starts_with('+')) {
    text.remove_prefix(1);  // from_chars takes a minus sign only
  }
  T value{};
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (text.empty() || error != std::errc{} || end != text.data() + text.size()) {
    return std::nullopt;
  }
  return value;
}

// What is wrong with a command-line number that wholeNumber() refused: out of range where `text`
// is a sign and digits alone (a whole number, only beyond `range`), else not a whole number.
inline std::string numberProblem(std::string_view text, std::string_view range) {
  std::string_view digits = text;
  if (digits.starts_with('+') || digits.starts_with('-')) {
    digits.remove_prefix(1);
  }
  const bool allDigits = !digits.empty() && digits.find_first_not_of("0123456789") == digits.npos;
  std::string problem = std::string("\"").append(text).append("\" ");
  return allDigits ? problem.append("is out of range (").append(range).append(")")
                   : problem.append("is not a whole number");
}

// Writes "PROGRAM: PROBLEM; USAGE" (without the problem where there is none) as one line on
// standard error and gives the status of a usage error, 2.
inline int usageError(std::string_view program, std::string_view problem, std::string_view usage) {
  std::cerr << program << ": " << problem << (problem.empty() ? "" : "; ") << usage << '\n';
  return 2;
}

// Flushes standard output and gives the run's status: 0, or 1 after a line on standard error
// where anything written there was lost (a full disk, say). The reason is the one the failed
// write left in errno: once the stream has failed, nothing more is written to it.
inline int statusAfterOutput(std::string_view program) {
  std::cout.flush();
  if (std::cout && std::fflush(stdout) == 0 && !std::ferror(stdout)) {
    return 0;
  }
  std::cerr << program << ": could not write to standard output";
  if (errno != 0) {
    std::cerr << ": " << std::strerror(errno);
  }
  std::cerr << '\n';
  return 1;
}

#endif  // EXAMPLE_SUPPORT_H_
