// libpng's full reader, not its simplified one: the simplified reader applies
// a file's gamma (and takes 16-bit files without one for linear light), which
// the Windows launcher's decoder does not, so the same picture would differ.
// Nothing here prints: a bad picture is refused quietly, and the launcher
// shows its built-in one.
#include "png/Png.h"

#include <png.h>

#include <csetjmp>
#include <cstdint>
#include <cstring>
#include <new>
#include <vector>

#include "picture/Picture.h"
#include "picture/PngBudget.h"

namespace brenvale {
namespace {

// What the reading needs across libpng's callbacks. It lives in the caller's
// frame and is reached through a pointer, so that nothing of it is lost when
// an error jumps back to the setjmp.
struct Decoding {
  const unsigned char* data = nullptr;
  std::size_t size = 0, at = 0;
  char message[160] = "";
  std::vector<unsigned char> raw;  // the rows as libpng gives them
  std::vector<png_bytep> rows;
  png_uint_32 width = 0, height = 0;
  int bits = 8;
};

void ReadBytes(png_structp png, png_bytep out, png_size_t length) {
  auto* d = static_cast<Decoding*>(png_get_io_ptr(png));
  if (length > d->size - d->at) png_error(png, "the file ends too soon");
  std::memcpy(out, d->data + d->at, length);
  d->at += length;
}

void Fail(png_structp png, png_const_charp message) {
  auto* d = static_cast<Decoding*>(png_get_error_ptr(png));
  std::strncpy(d->message, message != nullptr ? message : "", sizeof d->message - 1);
  png_longjmp(png, 1);
}

void Ignore(png_structp, png_const_charp) {}

bool Allocate(Decoding* d, std::size_t rowBytes) noexcept {
  try {
    d->raw.resize(rowBytes * d->height);
    d->rows.resize(d->height);
  } catch (const std::bad_alloc&) {
    return false;
  }
  for (png_uint_32 y = 0; y < d->height; ++y) d->rows[y] = d->raw.data() + rowBytes * y;
  return true;
}

// Every sample as RGBA, at the file's own depth (8 or 16 bits, big-endian).
// No object with a destructor lives in this frame, which libpng's errors
// leave by longjmp.
bool Read(png_structp png, png_infop info, Decoding* d) {
  if (setjmp(png_jmpbuf(png))) return false;
  png_set_read_fn(png, d, ReadBytes);
  png_set_user_limits(png, kMaxPictureSide, kMaxPictureSide);
  // Every chunk but IHDR, PLTE, tRNS, IDAT and IEND is passed over unread:
  // no pixel depends on them here, and text and profiles would be inflated.
  png_set_keep_unknown_chunks(png, PNG_HANDLE_CHUNK_NEVER, nullptr, -1);
  png_read_info(png, info);
  const int colour = png_get_color_type(png, info);
  png_set_expand(png);  // palette to RGB, gray below 8 bits to 8, tRNS to alpha
  png_set_gray_to_rgb(png);
  if ((colour & PNG_COLOR_MASK_ALPHA) == 0 && !png_get_valid(png, info, PNG_INFO_tRNS)) {
    png_set_add_alpha(png, 0xFFFF, PNG_FILLER_AFTER);
  }
  png_set_interlace_handling(png);
  png_read_update_info(png, info);
  d->width = png_get_image_width(png, info);
  d->height = png_get_image_height(png, info);
  d->bits = png_get_bit_depth(png, info);
  const std::size_t rowBytes = png_get_rowbytes(png, info);
  if (png_get_channels(png, info) != 4 || (d->bits != 8 && d->bits != 16) ||
      rowBytes != static_cast<std::size_t>(d->width) * 4 * (d->bits / 8)) {
    std::strcpy(d->message, "unexpected sample layout");
    return false;
  }
  if (!Allocate(d, rowBytes)) {
    std::strcpy(d->message, "not enough memory");
    return false;
  }
  png_read_image(png, d->rows.data());
  png_read_end(png, nullptr);  // to its end: a file cut after its pixels is damaged too
  return true;
}

}  // namespace

std::optional<Image> DecodePng(const unsigned char* data, std::size_t size, std::string* refusal) {
  auto refuse = [&](const std::string& why) {
    if (refusal != nullptr) *refusal = why;
    return std::nullopt;
  };
  if (size < 24 || std::memcmp(data, kShowsPngMark, 8) != 0 || std::memcmp(data + 12, "IHDR", 4)) {
    return refuse("not a PNG file");
  }
  auto be = [&](std::size_t i) {
    return (static_cast<std::uint32_t>(data[i]) << 24) | (data[i + 1] << 16) | (data[i + 2] << 8) |
           data[i + 3];
  };
  const std::uint32_t w = be(16), h = be(20);
  if (w == 0 || h == 0 || w > kMaxPictureSide || h > kMaxPictureSide) {
    return refuse("PNG of " + std::to_string(w) + " x " + std::to_string(h) + " pixels; at most " +
                  std::to_string(kMaxPictureSide) + " on each side");
  }
  // What the window may spend on a picture, as the brand command and the
  // Windows launcher count it.
  std::string why;
  if (!PngWithinBudget(data, size, &why)) return refuse(why);
  Decoding d;
  d.data = data, d.size = size;
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &d, Fail, Ignore);
  png_infop info = png != nullptr ? png_create_info_struct(png) : nullptr;
  const bool read = info != nullptr && Read(png, info, &d);
  png_destroy_read_struct(&png, &info, nullptr);
  if (!read) return refuse(std::string("damaged PNG: ") + d.message);

  Image img;
  img.width = static_cast<int>(d.width);
  img.height = static_cast<int>(d.height);
  img.depth = 4;
  if (d.bits == 8) {
    img.pixels = std::move(d.raw);
  } else {
    const std::size_t samples = d.raw.size() / 2;
    img.pixels.resize(samples);
    for (std::size_t i = 0; i < samples; ++i) {
      img.pixels[i] = Sample8((static_cast<unsigned>(d.raw[2 * i]) << 8) | d.raw[2 * i + 1]);
    }
  }
  return img;
}

}  // namespace brenvale
