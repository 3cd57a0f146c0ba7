// Shared by the photo decoder fuzz targets: drives one codec through the
// decoder entry points as a host does. The input is the photo file's bytes.
// It is opened twice: once given whole, and decoded for a small wanted size;
// once given 16 bytes at a time through the read-more routine, and decoded
// at full size when that is small enough to be quick. Any bitmap that comes
// back must be a well-formed packed bitmap of the promised size.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "plugins/common/photo_decoder.h"

namespace photofuzz {

struct Source {
    const uint8_t* data;
    size_t size;
    size_t available;
};

inline int32_t ReadMore(void* context, int32_t wanted, int32_t* available) {
    auto* s = static_cast<Source*>(context);
    if (wanted > 0)
        s->available = std::max(s->available, std::min(s->size, size_t(wanted)));
    *available = int32_t(s->available);
    return 0;
}

inline uint32_t U32(const uint8_t* p) {
    return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}

// Checks a returned bitmap against what was asked and frees it.
inline void CheckBitmap(HGLOBAL block, const IDP_ImageInfo& info, int wantedWidth,
                        int wantedHeight) {
    const auto* p = static_cast<const uint8_t*>(GlobalLock(block));
    if (p == nullptr || GlobalSize(block) < 40)
        std::abort();
    const int width = int(U32(p + 4)), height = int(U32(p + 8));
    const int bits = p[14];
    if (U32(p) != 40 || width <= 0 || height <= 0 || (bits != 24 && bits != 8))
        std::abort();
    if ((bits == 8) != (info.channels == 1))
        std::abort();
    const size_t stride = ((size_t(width) * size_t(bits) + 31) / 32) * 4;
    if (GlobalSize(block) != 40 + (bits == 8 ? 1024 : 0) + stride * size_t(height))
        std::abort();
    // Never larger than the photo; exactly the photo without a wanted size.
    if (width > info.width || height > info.height)
        std::abort();
    if (wantedWidth == 0 && wantedHeight == 0 && (width != info.width || height != info.height))
        std::abort();
    GlobalUnlock(block);
    GlobalFree(block);
}

inline void Run(const photo::Codec& codec, const uint8_t* data, size_t size,
                int64_t maxFullPixels = int64_t(1) << 20) {
    if (size > size_t(INT32_MAX))
        return;
    for (int round = 0; round < 2; ++round) {
        Source source{data, size, round == 0 ? size : std::min<size_t>(size, 16)};
        IDP_OpenParams params{};
        params.path = "/nonexistent/photo";
        params.contents = data;
        params.contentsSize = int32_t(source.available);
        params.readMore = ReadMore;
        params.readMoreContext = &source;
        void* image = nullptr;
        if (photo::OpenImage(codec, &params, &image) != IDP_OK) {
            if (image != nullptr)
                std::abort();
            return;
        }
        IDP_ImageInfo info{};
        IDP_PageInfo page{};
        if (photo::GetImageInfo(image, &info) != IDP_OK ||
            photo::GetPageInfo(image, 0, &page) != IDP_OK || info.width <= 0 || info.height <= 0 ||
            page.width != info.width || page.height != info.height)
            std::abort();
        const bool full = round == 1 && int64_t(info.width) * info.height <= maxFullPixels;
        if (round == 0 || full) {
            IDP_DecodeParams decode{};
            decode.width = round == 0 ? 48 : 0;
            decode.height = round == 0 ? 40 : 0;
            IDP_DecodeResult result{};
            if (photo::PageDecode(image, &decode, &result) == IDP_OK)
                CheckBitmap(result.bitmap, info, decode.width, decode.height);
            else if (result.bitmap != nullptr)
                std::abort();
        }
        photo::CloseImage(image);
    }
}

}  // namespace photofuzz
