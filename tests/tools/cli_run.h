// Runs the pagelore tool as a shell user would, for the tests of the tool.
#pragma once

#include <string>

namespace pagelore::test {

struct TCliRun {
  int Status = -1;  // the exit status, -1 when it did not exit normally
  std::string Out;  // standard output
  std::string Err;  // standard error
};

// Runs `pagelore ARGS` through the shell (ARGS is shell text: quote names).
// Env is put in front of the command ("VAR=value"); Dir, when given, is the
// folder it runs in.
TCliRun RunCli(const std::string& Args, const std::string& Env = "", const std::string& Dir = "");

// Text quoted for the shell.
std::string ShellQuoted(const std::string& Text);

}  // namespace pagelore::test
