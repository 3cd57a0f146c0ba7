// The PNG codec behind PNG.ZPL (on libpng).
#pragma once

#include "plugins/common/photo_decoder.h"

namespace pngcodec {

// "PNG" and a zero byte.
constexpr std::uint32_t kFormatCode = 0x00474E50;

extern const photo::Codec kCodec;

}  // namespace pngcodec
