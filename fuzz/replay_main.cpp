// Runs files through one fuzz target's work without libFuzzer: the regression
// files in CTest, the mutation runs and the corpus leak check. Arguments are
// files or folders (searched recursively); --target picks the work. Each input
// is read whole and run once; the exit code is 0 when every input ran.
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "fuzz/pipeline.h"

namespace {

using TRun = void (*)(const uint8_t*, size_t);

bool ReadFile(const std::filesystem::path& Path, std::string& Bytes) {
  std::ifstream in(Path, std::ios::binary);
  if (!in) return false;
  Bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return true;
}

void Collect(const std::filesystem::path& Path, std::vector<std::filesystem::path>& Files) {
  std::error_code ec;
  if (std::filesystem::is_directory(Path, ec)) {
    for (const auto& e : std::filesystem::recursive_directory_iterator(Path, ec))
      if (e.is_regular_file(ec) && e.path().filename().string()[0] != '.') Files.push_back(e.path());
  } else {
    Files.push_back(Path);
  }
}

}  // namespace

int main(int argc, char** argv) {
  // By default the whole pipeline: the mutation runs and the hostile files use it.
  TRun run = &pagelore::fuzz::RunWholeDocument;
  bool verbose = false;
  std::vector<std::filesystem::path> files;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    if (a == "--target=document") {
      run = &pagelore::fuzz::RunDocument;
    } else if (a == "--target=whole") {
      run = &pagelore::fuzz::RunWholeDocument;
    } else if (a == "--target=objects") {
      run = &pagelore::fuzz::RunObjects;
    } else if (a == "--target=inflate") {
      run = pagelore::fuzz::RunInflate;
    } else if (a == "--target=fonts") {
      run = &pagelore::fuzz::RunFonts;
    } else if (a == "-v") {
      verbose = true;
    } else if (a.rfind("--", 0) == 0) {
      std::fprintf(stderr, "usage: %s [--target=document|whole|objects|fonts|inflate] [-v] FILE|DIR...\n", argv[0]);
      return 2;
    } else {
      Collect(a, files);
    }
  }
  int failed = 0;
  for (const auto& f : files) {
    std::string bytes;
    if (!ReadFile(f, bytes)) {
      std::fprintf(stderr, "cannot read %s\n", f.string().c_str());
      ++failed;
      continue;
    }
    if (verbose) std::fprintf(stderr, "%s\n", f.string().c_str());
    run(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
  }
  std::printf("replayed %zu inputs\n", files.size());
  return failed ? 1 : 0;
}
