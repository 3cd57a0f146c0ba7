// A small image decoder for the plug-in manager's tests, built in several
// variants by compile definitions:
//
//   TD_NAME          plug-in name
//   TD_EXT1, TD_EXT2 its extensions (default "FAK" and "FAKE")
//   TD_PRINCIPAL     principal extension
//   TD_ACCEPT_ALL    OpenImage accepts any contents (else only "FAKE" data)
//   TD_NO_INIT, TD_NO_PAGE_DECODE   leave out that entry point
//   TD_INIT_FAILS, TD_INFO_FAILS    Init / GetPlugInInfo answer -1
//   TD_THROWS        PageDecode throws
//   TD_ERROR_ANSWER  export ErrorHandler answering this value
//
// Its photos are "FAKE" followed by width and height (u16 each, little
// endian) and a seed byte; it decodes them to a 24-bit bitmap whose pixels
// depend only on position and seed. Nothing is shared between calls, so
// any number of threads may decode at once. A photo with the seed 255 takes
// 300 ms to decode (for tests of calls in flight).
#include <cstdint>
#include <cstring>
#include <new>
#include <stdexcept>
#include <thread>

#include "decoder/idp_records.h"
#include "platform/types.h"

#ifndef TD_NAME
#define TD_NAME "Test Decoder"
#endif
#ifndef TD_EXT1
#define TD_EXT1 "FAK"
#define TD_EXT2 "FAKE"
#endif
#ifndef TD_PRINCIPAL
#define TD_PRINCIPAL "FAK"
#endif

namespace {

struct Image {
    int32_t width;
    int32_t height;
    uint8_t seed;
};

[[maybe_unused]] IDP_FormatInfo g_format;
[[maybe_unused]] IDP_PlugInInfo g_info;
#ifdef TD_EXT2
[[maybe_unused]] const char g_extensions[] = TD_EXT1 "\0" TD_EXT2 "\0";
#else
[[maybe_unused]] const char g_extensions[] = TD_EXT1 "\0";
#endif

bool ParseHeader(const IDP_OpenParams* params, Image* image) {
    if (params == nullptr || params->contents == nullptr || params->contentsSize < 9)
        return false;
    const auto* b = static_cast<const uint8_t*>(params->contents);
    if (std::memcmp(b, "FAKE", 4) != 0) {
#ifdef TD_ACCEPT_ALL
        image->width = 1;
        image->height = 1;
        image->seed = 0;
        return true;
#else
        return false;
#endif
    }
    image->width = b[4] | (b[5] << 8);
    image->height = b[6] | (b[7] << 8);
    image->seed = b[8];
    return image->width > 0 && image->height > 0;
}

}  // namespace

#ifndef TD_NO_INIT
CV_EXPORT int32_t IDP_Init(const IDP_InitInfo* info) {
    if (info == nullptr || info->hostKind != 1)
        return -1;
#ifdef TD_INIT_FAILS
    return -1;
#else
    std::memset(&g_format, 0, sizeof g_format);
    g_format.formatCode = 0x004B4146;  // "FAK"
    g_format.formatCode2 = g_format.formatCode;
    std::strncpy(g_format.description, TD_NAME " image", sizeof g_format.description - 1);
    std::strncpy(g_format.extension, TD_PRINCIPAL, sizeof g_format.extension - 1);
    g_format.extensionList = g_extensions;
    std::strncpy(g_format.extension2, TD_PRINCIPAL, sizeof g_format.extension2 - 1);
    g_format.capabilityFlags = 0x00000040;
    g_format.text = "made for tests";
    std::memset(&g_info, 0, sizeof g_info);
    g_info.version = IDP_INTERFACE_VERSION;
    std::strncpy(g_info.name, TD_NAME, sizeof g_info.name - 1);
    g_info.formatCount = 1;
    g_info.formats = &g_format;
    return 0;
#endif
}
#endif

CV_EXPORT int32_t IDP_Free() {
    return 0;
}

CV_EXPORT int32_t IDP_GetPlugInInfo(IDP_PlugInInfo** info) {
#ifdef TD_INFO_FAILS
    (void)info;
    return -1;
#else
    *info = &g_info;
    return 0;
#endif
}

CV_EXPORT int32_t IDP_OpenImage(const IDP_OpenParams* params, void** handle) {
    Image header{};
    if (!ParseHeader(params, &header))
        return IDP_ERR_NOT_SUPPORTED;
    auto* image = new (std::nothrow) Image(header);
    if (image == nullptr)
        return IDP_ERR_FAILED;
    *handle = image;
    return 0;
}

CV_EXPORT int32_t IDP_CloseImage(void* handle) {
    delete static_cast<Image*>(handle);
    return 0;
}

CV_EXPORT int32_t IDP_GetImageInfo(void* handle, IDP_ImageInfo* info) {
    const auto* image = static_cast<const Image*>(handle);
    info->formatCode = 0x004B4146;
    info->width = image->width;
    info->height = image->height;
    info->bitsPerChannel = 8;
    info->channels = 3;
    info->pageCount = 1;
    return 0;
}

CV_EXPORT int32_t IDP_GetPageInfo(void* handle, int32_t page, IDP_PageInfo* info) {
    const auto* image = static_cast<const Image*>(handle);
    if (page != 0)
        return IDP_ERR_PAGE_RANGE;
    info->one = 1;
    info->width = image->width;
    info->height = image->height;
    info->bitsPerChannel = 8;
    info->channels = 3;
    return 0;
}

#ifndef TD_NO_PAGE_DECODE
CV_EXPORT int32_t IDP_PageDecode(void* handle, const IDP_DecodeParams* params,
                                 IDP_DecodeResult* result) {
#ifdef TD_THROWS
    (void)handle;
    (void)params;
    (void)result;
    throw std::runtime_error("test decoder: decoding always fails");
#else
    const auto* image = static_cast<const Image*>(handle);
    if (params->pageIndex != 0)
        return IDP_ERR_PAGE_RANGE;
    if (image->seed == 255)
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
    const int32_t w = params->width > 0 ? params->width : image->width;
    const int32_t h = params->height > 0 ? params->height : image->height;
    const size_t stride = ((24 * static_cast<size_t>(w) + 31) / 32) * 4;
    HGLOBAL block = GlobalAlloc(GMEM_FIXED | GMEM_ZEROINIT, 40 + stride * static_cast<size_t>(h));
    if (block == nullptr)
        return IDP_ERR_FAILED;
    auto* p = static_cast<uint8_t*>(GlobalLock(block));
    const int32_t header[3] = {40, w, h};
    std::memcpy(p, header, sizeof header);
    p[12] = 1;   // planes
    p[14] = 24;  // bits per pixel
    const uint32_t imageSize = static_cast<uint32_t>(stride * static_cast<size_t>(h));
    std::memcpy(p + 20, &imageSize, 4);
    for (int32_t y = 0; y < h; ++y) {
        uint8_t* row = p + 40 + stride * static_cast<size_t>(y);
        for (int32_t x = 0; x < w; ++x) {
            // Source position in the photo, so a reduced decode samples it.
            const int32_t sx = static_cast<int32_t>(static_cast<int64_t>(x) * image->width / w);
            const int32_t sy = static_cast<int32_t>(static_cast<int64_t>(y) * image->height / h);
            row[3 * x] = static_cast<uint8_t>(sx * 7 + image->seed);
            row[3 * x + 1] = static_cast<uint8_t>(sy * 13 + image->seed * 3);
            row[3 * x + 2] = static_cast<uint8_t>((sx ^ sy) + image->seed);
        }
    }
    GlobalUnlock(block);
    result->bitmap = block;
    result->metafile = nullptr;
    return 0;
#endif
}
#endif

#ifdef TD_ERROR_ANSWER
CV_EXPORT int32_t IDP_ErrorHandler(int32_t* reportOption) {
    (void)reportOption;
    return TD_ERROR_ANSWER;
}
#endif
