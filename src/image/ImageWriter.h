// The writing of the image: the libisofs image that the survey fills, and
// the ISO stream from it into the output, through a temporary file beside it
// that is renamed into place only when the image is complete.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <ostream>
#include <string>

#include "image/ImageOptions.h"
#include "image/ImageRules.h"

#define LIBISOFS_WITHOUT_LIBBURN 1
#include <libisofs/libisofs.h>

namespace brenvale {

struct ImageDeleter {
  void operator()(IsoImage* image) const { iso_image_unref(image); }
};
using ImagePtr = std::unique_ptr<IsoImage, ImageDeleter>;

// An empty image with the labels, links followed and no ACLs or extended
// attributes; nullptr when libisofs cannot make one. `epoch`: SOURCE_DATE_EPOCH,
// the time that libisofs takes for "now".
ImagePtr NewImage(const VolumeLabels& labels, std::optional<std::int64_t> epoch);

// Writes `image` to the output that `options` names, with progress on `err`
// (`terminal`: on a terminal, however small the image) unless quiet. False,
// every failure said on `err` and nothing left behind, when it cannot;
// `written`: the image's bytes.
bool WriteImageFile(IsoImage* image, const ImageOptions& options, bool terminal, std::ostream& err,
                    std::uint64_t& written);

}  // namespace brenvale
