// What a PNG picture may cost the launchers that decode it: both (libpng on
// Linux, the system's decoder on Windows) and the brand command, which
// refuses what they would, ask this first. A PNG's pixels are a zlib stream
// whose size its header fixes; one that inflates to more, or text and colour
// profile chunks that inflate to megabytes each, would keep a launcher
// busy for minutes before its window shows. The check walks the file's
// chunks and measures each compressed stream without writing it out, so it
// costs no memory and stops as soon as a budget is spent.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "picture/DeflateMeasure.h"

namespace brenvale {

// The bytes the pixel stream of a `width` x `height` picture of `bitDepth`
// and `colourType` inflates to, filter bytes included (both interlace
// methods). 0 for a header no PNG may have.
std::uint64_t PngPixelStreamSize(std::uint32_t width, std::uint32_t height, int bitDepth,
                                 int colourType, int interlace);

// The pixel stream may inflate to a little more than its size: a sixteenth
// and 1 KiB, for encoders that end a stream with a few spare bytes.
std::uint64_t PngPixelStreamBudget(std::uint64_t need);

// All compressed text and colour-profile chunks (zTXt, compressed iTXt,
// iCCP) of one picture together may inflate to this many bytes.
constexpr std::uint64_t kPngMetadataBudget = 4u << 20;

// True when `data` is a PNG whose streams stay within those budgets. False
// for one that spends more, or whose chunks or compressed streams are
// malformed (decoders differ in what they make of those); then `refusal`
// (when given) says why. A pixel stream that ends early passes: it costs
// nothing more, and the decoder refuses it.
bool PngWithinBudget(const unsigned char* data, std::size_t size, std::string* refusal = nullptr);

}  // namespace brenvale
