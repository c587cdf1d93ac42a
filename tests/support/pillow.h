#pragma once

#include <string>
#include <vector>

#include "support/temp_dir.h"

namespace imbrix::test {

// Runs a Python script in `directory`, Image imported from Pillow; fails the
// test when it fails.
void runPillow(const std::string& script, const std::string& directory);

// Every pixel of each file in `dir` as Pillow reads it, as RGBA hex after the
// image's size: one line a file.
std::vector<std::string> pillowPixels(const TempDir& dir, const std::vector<std::string>& names);

// Every page of the multipage file `name` in `dir`, read the same way: one
// line a page.
std::vector<std::string> pillowPagePixels(const TempDir& dir, const std::string& name);

// The size and every pixel of one file as another reader gives them: its
// `identify` command prints "(width, height)", its `convert` command the
// RGBA bytes; as one line, the pixels in hex.
std::string oraclePixels(const TempDir& dir, const std::vector<std::string>& identify,
                         const std::vector<std::string>& convert);

// The same of one file as ImageMagick reads it, its first image brought to 8
// bits per channel by ImageMagick.
std::string imageMagickPixels(const TempDir& dir, const std::string& name);

}  // namespace imbrix::test
