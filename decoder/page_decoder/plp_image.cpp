#include "decoder/page_decoder/plp_image.h"

#include <cairo.h>
#include <dlfcn.h>

#include <climits>
#include <cstring>
#include <filesystem>
#include <memory>
#include <mutex>
#include <new>

#include "decoder/dib.h"
#include "decoder/page_decoder/page_renderer.h"
#include "decoder/plugin_manager/plugin_manager.h"
#include "platform/dc.h"
#include "platform/saturate.h"

namespace pagedecoder {

const char* LoadString(int id) {
    switch (id) {
        case IDS_PLUGIN_NAME:
            return "Corvantis";
        case IDS_PAGE_NAME:
            return "Corvantis Document Page";
        case IDS_FORMAT_NAME:
            return "Corvantis Document";
        default:
            return "";
    }
}

int PagePixels(double size, int dpi) {
    // 1/2540 in single precision: 0.000393700786…, just below the exact value.
    constexpr float k = 1.0f / 2540.0f;
    return platform::SaturateCast<int>(static_cast<double>(dpi) * (size * static_cast<double>(k)));
}

void ScreenResolution(int* dpiX, int* dpiY) {
    // A screen context of its own (with its own 1 × 1 bitmap, so that no
    // process-wide stock object is touched from the host's threads).
    platform::Bitmap one(1, 1);
    platform::DC screen(&one);
    *dpiX = screen.GetDeviceCaps(platform::LOGPIXELSX);
    *dpiY = screen.GetDeviceCaps(platform::LOGPIXELSY);
}

void StartPhotoDecoders(const IDP_InitInfo* info) {
    // Once per process (the manager's own std::call_once): initialise the
    // decoder's plug-in manager with this module's file and the host's two
    // texts, then have it scan the module's folder for image-decoder plug-ins
    // only (kind mask 4). The scan skips this module's own file.
    Dl_info self{};
    std::string modulePath;
    if (dladdr(reinterpret_cast<void*>(&StartPhotoDecoders), &self) != 0 &&
        self.dli_fname != nullptr) {
        // The name the host gave dlopen, which may be relative: made absolute
        // now, while the host's current directory is still the one it used.
        std::error_code error;
        std::filesystem::path path = std::filesystem::absolute(self.dli_fname, error);
        modulePath = error ? std::string(self.dli_fname) : path.string();
    }
    InitialiseModulePlugIns(modulePath, info);
}

CPlpImage::CPlpImage(const IDP_OpenParams* params) {
    if (params != nullptr) {
        params_ = *params;
        contents2_ = params->contents;
        if (params->path != nullptr)
            path_ = params->path;
    }
}

CPlpImage::~CPlpImage() {
    if (doc_ != nullptr)
        doc_->ReallyDeleteContents();
    delete doc_;
    delete factory_;
    delete offsets_;
    delete ctx_;
}

bool CPlpImage::Scan() {
    if (pageCount_ > 0 && offsets_ != nullptr && ctx_ != nullptr)
        return true;
    delete offsets_;
    offsets_ = nullptr;
    pageCount_ = 0;
    delete ctx_;
    ctx_ = nullptr;
    offsets_ = new (std::nothrow) std::vector<int32_t>();
    ctx_ = new (std::nothrow) xmlBContext();
    if (offsets_ == nullptr || ctx_ == nullptr || ctx_->data == nullptr)
        return false;
    xmlBReadFile(ctx_, path_.c_str());
    if (ctx_->errorFlag != 0) {
        delete ctx_;
        ctx_ = nullptr;
        return false;
    }
    int version = 0;
    if (!xmlBScanDocument(ctx_, offsets_, &version)) {
        delete ctx_;
        ctx_ = nullptr;
        version_ = 0;
        return false;
    }
    version_ = version;
    pageCount_ = static_cast<int32_t>(offsets_->size());
    return true;
}

bool CPlpImage::PrepareEngine() {
    if (factory_ == nullptr) {
        factory_ = new (std::nothrow) CPageFactory();
        if (factory_ == nullptr)
            return false;
    }
    if (doc_ != nullptr)
        return true;
    doc_ = new (std::nothrow) CLayoutDoc();
    if (doc_ == nullptr)
        return false;
    // Relative photo paths are read against the document's own folder.
    std::error_code ec;
    const std::filesystem::path abs = std::filesystem::absolute(path_, ec);
    doc_->SetFolder((ec ? std::filesystem::path(path_) : abs).parent_path().string());
    return doc_->Init() != 0;
}

int CPlpImage::BuildPage(int index) {
    if (ctx_ == nullptr || factory_ == nullptr || doc_ == nullptr || offsets_ == nullptr ||
        index < 0 || index >= static_cast<int>(offsets_->size()))
        return 0;
    try {
        ctx_->position = (*offsets_)[static_cast<size_t>(index)];
        CPageDefinition* def = version_ == 1 ? factory_->Accept_PageDefinition15(ctx_)
                                             : factory_->Accept_PageDefinition10(ctx_);
        if (def == nullptr)
            return 0;
        def->SetIndex(index);
        const int result = factory_->FillOnePage(doc_, def);
        delete def;
        return result;
    } catch (...) {
        return 0;
    }
}

int32_t CPlpImage::GetImageInfo(IDP_ImageInfo* info) {
    if (path_.empty() || info == nullptr)
        return IDP_ERR_FAILED;
    if (!Scan())
        return IDP_ERR_FAILED;
    if (!PrepareEngine())
        return IDP_ERR_FAILED;
    if (pageCount_ <= 0 || offsets_->empty() || (*offsets_)[0] < 0)
        return IDP_ERR_FAILED;
    if (doc_->GetPage(0) == nullptr && BuildPage(0) == 0)
        return IDP_ERR_FAILED;
    const CPage* first = doc_->GetPage(0);
    if (first == nullptr)
        return IDP_ERR_FAILED;
    double w = 0, h = 0;
    first->GetSize(&w, &h);
    int dpiX = 96, dpiY = 96;
    ScreenResolution(&dpiX, &dpiY);
    width_ = PagePixels(w, dpiX);
    height_ = PagePixels(h, dpiY);
    info->width = width_;
    info->height = height_;
    info->bitsPerChannel = bitsPerChannel_;
    info->channels = channels_;
    info->formatCode = kFormatCode;
    info->pageCount = pageCount_;
    if (pageCount_ > 1)
        info->flags |= 1;
    return IDP_OK;
}

int32_t CPlpImage::GetPageInfo(int32_t page, IDP_PageInfo* info) {
    if (page < 0 || page >= pageCount_)
        return IDP_ERR_PAGE_RANGE;
    if (info == nullptr)
        return IDP_ERR_FAILED;
    info->one = 1;
    info->width = width_;
    info->height = height_;
    info->bitsPerChannel = bitsPerChannel_;
    info->channels = channels_;
    std::memset(info->description, 0, sizeof info->description);
    std::strncpy(info->description, LoadString(IDS_PAGE_NAME), sizeof info->description - 1);
    return IDP_OK;
}

int32_t CPlpImage::PageDecode(const IDP_DecodeParams* params, IDP_DecodeResult* result) {
    if (pageCount_ <= 0 || offsets_ == nullptr || ctx_ == nullptr || params == nullptr ||
        result == nullptr)
        return IDP_ERR_FAILED;
    result->metafile = nullptr;
    const int width = params->width;
    const int height = params->height;
    const int64_t stride = Stride24(width);
    // Sizes that are not positive, or whose pixel block does not fit the
    // header's 32-bit image size, are refused before anything is allocated.
    if (width <= 0 || height <= 0 || stride * height > INT32_MAX - 40)
        return IDP_ERR_FAILED;
    const std::size_t imageSize = static_cast<std::size_t>(stride * height);
    HGLOBAL block = GlobalAlloc(GMEM_FIXED, 40 + imageSize);
    if (block == nullptr)
        return IDP_ERR_FAILED;
    result->bitmap = block;
    // On any later failure the block is freed here and the result holds no
    // handle, so a host that frees blocks only on success leaks nothing.
    auto fail = [&]() {
        GlobalFree(block);
        result->bitmap = nullptr;
        return IDP_ERR_FAILED;
    };
    auto* bytes = static_cast<unsigned char*>(GlobalLock(block));
    if (bytes == nullptr)
        return fail();
    BITMAPINFOHEADER header{};
    header.biSize = 40;
    header.biWidth = width;
    header.biHeight = height;
    header.biPlanes = 1;
    header.biBitCount = 24;
    header.biCompression = 0;
    header.biSizeImage = static_cast<DWORD>(imageSize);
    std::memcpy(bytes, &header, sizeof header);

    const int index = params->pageIndex;
    if (doc_ == nullptr ||
        (doc_->GetPage(index) == nullptr &&
         (index < 0 || index >= static_cast<int>(offsets_->size()) ||
          (*offsets_)[static_cast<size_t>(index)] <= 0 || BuildPage(index) == 0))) {
        GlobalUnlock(block);
        return fail();
    }
    const CPage* page = doc_->GetPage(index);
    if (page == nullptr) {
        GlobalUnlock(block);
        return fail();
    }
    try {
        // The drawing surface: a 32-bit image surface of its own, cleared once
        // by the renderer (a fresh surface's memory is already zero).
        std::unique_ptr<cairo_surface_t, void (*)(cairo_surface_t*)> surface(
            cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height), &cairo_surface_destroy);
        if (cairo_surface_status(surface.get()) != CAIRO_STATUS_SUCCESS) {
            GlobalUnlock(block);
            return fail();
        }
        {
            platform::DC dc(surface.get());
            CPageRenderer renderer;
            if (!renderer.Render(width, height, &dc, surface.get(), page, pageCount_, index + 1)) {
                GlobalUnlock(block);
                return fail();
            }
        }
        cairo_surface_flush(surface.get());
        // Cairo's 32-bit pixels (blue, green, red, unused in memory) into
        // packed 24-bit rows, bottom row first. Each pixel but a row's last is
        // stored as 4 bytes whose fourth the next pixel overwrites.
        const unsigned char* src = cairo_image_surface_get_data(surface.get());
        const int srcStride = cairo_image_surface_get_stride(surface.get());
        unsigned char* pixels = bytes + 40;
        for (int y = 0; y < height; ++y) {
            const unsigned char* s = src + static_cast<std::size_t>(y) * srcStride;
            unsigned char* d = pixels + static_cast<std::size_t>(height - 1 - y) * stride;
            for (int x = 0; x + 1 < width; ++x, s += 4, d += 3)
                std::memcpy(d, s, 4);
            d[0] = s[0];
            d[1] = s[1];
            d[2] = s[2];
            d += 3;
            for (int pad = width * 3; pad < stride; ++pad)
                *d++ = 0;
        }
    } catch (...) {
        GlobalUnlock(block);
        return fail();
    }
    GlobalUnlock(block);
    return IDP_OK;
}

}  // namespace pagedecoder
