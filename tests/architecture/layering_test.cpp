// The folders of src/ form layers: a file includes only its own folder and
// the folders below it, so the data flow reads bottom to top and no change
// can quietly make a circle.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Bottom to top.
const std::vector<std::string> kLayers = {"filters", "security", "resources", "platform", "structure",
                                          "pages",   "fonts",    "graphics",  "funnel",   "content",
                                          "text",    "engine",   "exports"};

int LayerOf(const std::string& Folder) {
  for (size_t i = 0; i < kLayers.size(); ++i)
    if (kLayers[i] == Folder) return int(i);
  return -1;
}

TEST(Layering, NoFolderIncludesAFolderAboveIt) {
  namespace fs = std::filesystem;
  const fs::path root = fs::path(PAGELORE_SOURCE_DIR);
  size_t files = 0;
  for (const char* top : {"src", "resources"}) {
    for (const auto& entry : fs::recursive_directory_iterator(root / top)) {
      const std::string ext = entry.path().extension().string();
      if (!entry.is_regular_file() || (ext != ".h" && ext != ".cpp")) continue;
      const fs::path rel = fs::relative(entry.path(), root);
      // src/<folder>/file or resources/file
      const std::string folder = *rel.begin() == "src" ? std::next(rel.begin())->string() : rel.begin()->string();
      const int own = LayerOf(folder);
      ASSERT_GE(own, 0) << rel << ": a folder the layer list does not name";
      ++files;
      std::ifstream in(entry.path());
      std::stringstream text;
      text << in.rdbuf();
      const std::string s = text.str();
      // Each #include "folder/file": the folder is what is checked.
      for (size_t at = s.find("#include \""); at != std::string::npos; at = s.find("#include \"", at + 1)) {
        const size_t start = at + 10, slash = s.find('/', start), quote = s.find('"', start);
        if (slash == std::string::npos || quote == std::string::npos || slash > quote) continue;
        const std::string target = s.substr(start, slash - start);
        const int layer = LayerOf(target);
        if (layer < 0) continue;  // not a folder of the library
        EXPECT_LE(layer, own) << rel.string() << " includes " << s.substr(at, quote + 1 - at) << ", a layer above "
                              << folder;
      }
    }
  }
  EXPECT_GT(files, 100u);
}

}  // namespace
