// The BMP codec behind BMP.ZPL (its own reader; no library).
#pragma once

#include "plugins/common/photo_decoder.h"

namespace bmp {

// "BMP" and a zero byte.
constexpr std::uint32_t kFormatCode = 0x00504D42;

extern const photo::Codec kCodec;

}  // namespace bmp
