// Loading reference-host images from PNG files.

#include "host/bitmap.h"

#include <png.h>

#include <cstring>

namespace hyxel::host {

bool Bitmap::Load(const std::string& file, std::string& error) {
  *this = Bitmap();
  png_image image;
  // libpng's simplified reader needs a zeroed image with its version set before the first call.
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  if (png_image_begin_read_from_file(&image, file.c_str()) == 0) {
    error = image.message[0] != '\0' ? image.message : "not a PNG image";
    png_image_free(&image);
    return false;
  }
  constexpr png_uint_32 kMaxSide = 4096;  // icons are small; refuse absurd sizes
  // Checked before the pixel buffer is allocated: the largest accepted image takes 4096 x 4096 x 4
  // = 67,108,864 bytes.
  if (image.width == 0 || image.height == 0 || image.width > kMaxSide || image.height > kMaxSide) {
    error = "image size " + std::to_string(image.width) + " x " + std::to_string(image.height) +
            " is out of range";
    png_image_free(&image);
    return false;
  }
  // Set after the header is read, because that step fills in the file's own format. The pixels
  // then arrive as four bytes each, so a 16 x 16 image needs 1024 bytes.
  image.format = PNG_FORMAT_RGBA;
  std::vector<std::uint8_t> pixels(PNG_IMAGE_SIZE(image));
  if (png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr) == 0) {
    error = image.message[0] != '\0' ? image.message : "the image data is damaged";
    png_image_free(&image);
    return false;
  }
  // The members are filled only after a complete read, so every failure above leaves them cleared.
  width = static_cast<std::int32_t>(image.width);
  height = static_cast<std::int32_t>(image.height);
  rgba = std::move(pixels);
  path = file;
  return true;
}

}  // namespace hyxel::host
