#include "tools/cli_run.h"

#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "support/pdf_builder.h"

namespace pagelore::test {

std::string ShellQuoted(const std::string& Text) {
  std::string q = "'";
  for (char c : Text) {
    if (c == '\'')
      q += "'\\''";
    else
      q += c;
  }
  return q + "'";
}

TCliRun RunCli(const std::string& Args, const std::string& Env, const std::string& Dir) {
  TTempFile err("", ".err");
  std::string cmd;
  if (!Dir.empty()) cmd = "cd " + ShellQuoted(Dir) + " && ";
  cmd += Env + " " + ShellQuoted(PAGELORE_CLI_PATH) + " " + Args + " 2>" + ShellQuoted(err.Path());
  TCliRun r;
  FILE* p = popen(cmd.c_str(), "r");
  if (!p) return r;
  char buf[65536];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, p)) > 0) r.Out.append(buf, n);
  int st = pclose(p);
  r.Status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
  std::ifstream in(err.Path(), std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  r.Err = s.str();
  return r;
}

}  // namespace pagelore::test
