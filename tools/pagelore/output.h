// Where pagelore writes: standard output or a file, UTF-8, with the line ends
// asked for; and the small platform differences around it.
#pragma once

#include <cstdio>
#include <memory>
#include <string>
#include <string_view>

#include "cli_options.h"
#include "safe_output.h"

namespace pagelore::cli {

// UTF-8 of Text with its CR LF pairs as Eol asks (lone CR or LF stay as they are).
std::string Utf8WithEol(std::u16string_view Text, TEol Eol);
// Utf8WithEol of Text in its search form (MakeSearchText), form feeds as
// spaces, converted in pieces of PieceBytes as TOutput::WriteSearchUtf8 does.
std::string SearchUtf8WithEol(std::u16string_view Text, TEol Eol, size_t PieceBytes);
// Text built with "\n" line ends, written with Eol's.
std::string WithEol(std::string_view Text, TEol Eol);

class TOutput {
 public:
  TOutput() = default;
  ~TOutput();
  TOutput(const TOutput&) = delete;
  TOutput& operator=(const TOutput&) = delete;

  // Name empty or "-": standard output. False (with a message printed) when the file cannot be made.
  bool Open(const std::string& Name);
  void Write(std::string_view Bytes);
  // Text as UTF-8 with its CR LF pairs as Eol asks (and form feeds as
  // spaces when asked), converted piece by piece into a buffer kept from one
  // call to the next. Returns the last byte written, 0 when none was.
  char WriteUtf8(std::u16string_view Text, TEol Eol, bool FormFeedsAsSpaces = false);
  // WriteUtf8(Text, Eol, true) of Text in its search form (MakeSearchText),
  // made in the same pass.
  char WriteSearchUtf8(std::u16string_view Text, TEol Eol);
  // Flushes and closes; false (with a message printed) when anything could not be written.
  bool Finish();
  bool ToStandardOutput() const { return File_ == stdout; }

 private:
  FILE* File_ = nullptr;
  std::string Name_;
  TReplacingFile Replacing_;
  std::unique_ptr<char[]> Buffer_;
};

bool IsTerminal(FILE* File);
// The text of a wide (UTF-16 on Windows) string of the system as UTF-8.
#ifdef _WIN32
std::string Utf8OfWide(const wchar_t* Text);
#endif
// The password from PAGELORE_PASSWORD; false when it is not set.
bool PasswordFromEnvironment(std::string& Password);

}  // namespace pagelore::cli
