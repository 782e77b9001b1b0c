// Writing the output without harm to what is there: an output that is the
// input is refused, a named regular file is replaced only once its new text
// is complete, and the password given on the command line leaves the
// process list.
#pragma once

#include <cstdio>
#include <string>

#include "cli_options.h"

namespace pagelore::cli {

// kExitUsage (with the message printed) when Options.Out names the file that
// Options.File names, through any link; kExitOk otherwise.
int RefuseOutputOverInput(const TOptions& Options);

// The file an output named Name is written to: for a regular file (or a new
// one) a temporary file beside it, renamed over Name by Commit, so that an
// interrupted run leaves the old file or the whole new one; anything else
// (a pipe, a FIFO, a device) is opened as it is.
class TReplacingFile {
 public:
  TReplacingFile() = default;
  ~TReplacingFile();
  TReplacingFile(const TReplacingFile&) = delete;
  TReplacingFile& operator=(const TReplacingFile&) = delete;

  // Nil (errno set) when it cannot be made.
  FILE* Open(const std::string& Name);
  // Closes File (the one Open gave) and moves the new text into place; false
  // when either fails, and the old file is then left as it was.
  bool Commit(FILE* File);
  // Removes the temporary file, if any (File closed first when not nil).
  void Abandon(FILE* File);

 private:
  std::string Name_;
  std::string Temporary_;  // empty when the output is written in place
};

// Overwrites the value of --password (and --password=...) in the program's
// arguments once they are read, so that the process list no longer shows it.
void HidePasswordArguments(int Argc, char** Argv);
#ifdef _WIN32
void HidePasswordArguments(int Argc, wchar_t** Argv);
#endif

}  // namespace pagelore::cli
