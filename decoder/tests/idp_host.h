// A test host of PageDecoder.ZPL: loads the built module with dlopen and
// calls it only through its IDP_ entry points, as any viewer does.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "decoder/idp_records.h"
#include "platform/global_memory.h"
#include "platform/module.h"

namespace layouttest {

class IDPHost {
  public:
    IDPHost() : module_(CV_PAGE_DECODER_MODULE) {
        if (!module_.IsLoaded())
            return;
        Init = module_.SymbolAs<IDP_InitFn>("IDP_Init");
        GetPlugInInfo = module_.SymbolAs<IDP_GetPlugInInfoFn>("IDP_GetPlugInInfo");
        OpenImage = module_.SymbolAs<IDP_OpenImageFn>("IDP_OpenImage");
        GetImageInfo = module_.SymbolAs<IDP_GetImageInfoFn>("IDP_GetImageInfo");
        GetPageInfo = module_.SymbolAs<IDP_GetPageInfoFn>("IDP_GetPageInfo");
        PageDecode = module_.SymbolAs<IDP_PageDecodeFn>("IDP_PageDecode");
        CloseImage = module_.SymbolAs<IDP_CloseImageFn>("IDP_CloseImage");
        if (Init != nullptr) {
            IDP_InitInfo info{};
            std::strcpy(info.hostText, "test");
            std::strcpy(info.hostName, "Test host");
            Init(&info);
        }
    }
    bool Ready() const {
        return Init && GetPlugInInfo && OpenImage && GetImageInfo && GetPageInfo && PageDecode &&
               CloseImage;
    }

    // Opens `path`; the result code, and the handle in `image`.
    int32_t Open(const std::string& path, void** image) {
        IDP_OpenParams params{};
        params.path = path.c_str();
        *image = nullptr;
        return OpenImage(&params, image);
    }

    // Decodes page `index` at width × height; on success the block's bytes
    // (header and pixels) in `bytes`, the block freed.
    int32_t Decode(void* image, int index, int width, int height, std::vector<unsigned char>* bytes,
                   IDP_DecodeResult* out = nullptr) {
        IDP_DecodeParams params{};
        params.pageIndex = index;
        params.width = width;
        params.height = height;
        IDP_DecodeResult result{};
        result.metafile = reinterpret_cast<void*>(0x1);  // must come back null
        const int32_t r = PageDecode(image, &params, &result);
        if (out != nullptr)
            *out = result;
        if (result.bitmap != nullptr) {
            const size_t size = GlobalSize(result.bitmap);
            const auto* p = static_cast<const unsigned char*>(GlobalLock(result.bitmap));
            if (bytes != nullptr && p != nullptr)
                bytes->assign(p, p + size);
            GlobalUnlock(result.bitmap);
            GlobalFree(result.bitmap);
        }
        return r;
    }

    IDP_InitFn Init = nullptr;
    IDP_GetPlugInInfoFn GetPlugInInfo = nullptr;
    IDP_OpenImageFn OpenImage = nullptr;
    IDP_GetImageInfoFn GetImageInfo = nullptr;
    IDP_GetPageInfoFn GetPageInfo = nullptr;
    IDP_PageDecodeFn PageDecode = nullptr;
    IDP_CloseImageFn CloseImage = nullptr;

  private:
    platform::Module module_;
};

}  // namespace layouttest
