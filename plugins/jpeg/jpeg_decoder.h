// The JPEG codec behind JPEG.ZPL (on libjpeg-turbo).
#pragma once

#include "plugins/common/photo_decoder.h"

namespace jpegcodec {

// "JPG" and a zero byte.
constexpr std::uint32_t kFormatCode = 0x0047504A;

extern const photo::Codec kCodec;

}  // namespace jpegcodec
