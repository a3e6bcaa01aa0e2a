#pragma once
// An image of the reference host: RGBA pixels, loaded from PNG files.

#include <cstdint>
#include <string>
#include <vector>

namespace hyxel::host {

struct Bitmap {
  std::int32_t width = 0;
  std::int32_t height = 0;
  std::vector<std::uint8_t> rgba;
  std::string path;  // the file it was loaded from

  // Loads a PNG file; on failure `error` says why and the bitmap stays empty.
  bool Load(const std::string& file, std::string& error);
};

}  // namespace hyxel::host
