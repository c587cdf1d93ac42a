#include "support/fuzz_corpus.h"

#include <algorithm>
#include <deque>
#include <filesystem>
#include <string>

#include "support/format_names.h"
#include "support/temp_dir.h"

namespace imbrix::test {

namespace {

// How many option bytes the target reads before the file, and the format
// the first of them picks (the page targets read one format and no byte).
struct TargetInput {
  std::size_t optionBytes;
  FREE_IMAGE_FORMAT format;  // FIF_UNKNOWN: picked by the first byte
};

TargetInput inputOf(const std::string& target) {
  if (target == "pages_tif") return {0, FIF_TIFF};
  if (target == "pages_ico") return {0, FIF_ICO};
  return {target == "tiles" ? std::size_t{2} : std::size_t{1}, FIF_UNKNOWN};
}

}  // namespace

const std::vector<HostileFile>& keptFuzzCorpus() {
  static std::deque<std::string> names;
  static const std::vector<HostileFile> files = [] {
    std::vector<std::filesystem::path> paths;
    if (!std::filesystem::exists(IMBRIX_FUZZ_CORPUS)) return std::vector<HostileFile>{};
    for (const auto& target : std::filesystem::directory_iterator(IMBRIX_FUZZ_CORPUS)) {
      for (const auto& file : std::filesystem::directory_iterator(target.path())) {
        paths.push_back(file.path());
      }
    }
    std::sort(paths.begin(), paths.end());
    std::vector<HostileFile> kept;
    for (const std::filesystem::path& path : paths) {
      const std::string target = path.parent_path().filename().string();
      const TargetInput input = inputOf(target);
      const std::string bytes = readFile(path.string());
      if (bytes.size() < input.optionBytes) continue;
      const FREE_IMAGE_FORMAT format =
          input.format != FIF_UNKNOWN
              ? input.format
              : kFormatNames[static_cast<unsigned char>(bytes[0]) % kFormatCount].format;
      names.push_back(target + "/" + path.filename().string());
      kept.push_back({names.back().c_str(), format, bytes.substr(input.optionBytes)});
    }
    return kept;
  }();
  return files;
}

}  // namespace imbrix::test
