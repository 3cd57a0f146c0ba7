// The seven entry points of PageDecoder.ZPL. No C++ exception leaves them:
// anything thrown inside turns into -1.
#include <cctype>
#include <cstring>
#include <new>
#include <string>

#include "decoder/idp_records.h"
#include "decoder/page_decoder/plp_image.h"
#include "platform/types.h"

using pagedecoder::CPlpImage;

namespace {

const char kExtensions[] = "PLP\0";  // "PLP", then the empty string ending the list
// Both records start zeroed and are filled only by IDP_Init. Until then the pointer
// IDP_GetPlugInInfo hands out leads to zeros.
IDP_FormatInfo g_format{};
IDP_PlugInInfo g_info{};

// Selects this module's string table for the length of an entry point and
// restores the caller's on every return path.
class ModuleContext {
  public:
    // current_ is per thread, so entry points running on different threads never swap each other's
    // table, and nested calls unwind in order.
    ModuleContext() : previous_(current_) { current_ = &pagedecoder::LoadString; }
    ~ModuleContext() { current_ = previous_; }

  private:
    using Table = const char* (*)(int);
    static thread_local Table current_;
    Table previous_;
};
thread_local ModuleContext::Table ModuleContext::current_ = nullptr;

// The whole buffer is zeroed and at most size-1 bytes are copied, so the text is always
// NUL-terminated and may be truncated. size must be at least 1.
void CopyText(char* dst, std::size_t size, const char* src) {
    std::memset(dst, 0, size);
    std::strncpy(dst, src, size - 1);
}

// The name must end in ".PLP" (any case) from its last dot on.
bool IsLayoutDocumentName(const char* path) {
    if (path == nullptr)
        return false;
    // An upper-case copy lets ".plp" match. rfind takes the last dot, so "a.plp.bak" is refused.
    std::string upper(path);
    for (char& c : upper)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    const std::size_t dot = upper.rfind('.');
    return dot != std::string::npos && upper.compare(dot, std::string::npos, ".PLP") == 0;
}

}  // namespace

// The records are rebuilt on every call. If starting the photo decoders throws, the result is -1
// but the records stay filled.
CV_EXPORT int32_t IDP_Init(const IDP_InitInfo* info) {
    ModuleContext context;
    g_format.formatCode = pagedecoder::kFormatCode;
    g_format.formatCode2 = pagedecoder::kFormatCode;
    CopyText(g_format.description, sizeof g_format.description,
             pagedecoder::LoadString(pagedecoder::IDS_FORMAT_NAME));
    CopyText(g_format.extension, sizeof g_format.extension, "PLP");
    g_format.extensionList = kExtensions;
    CopyText(g_format.extension2, sizeof g_format.extension2, "PLP");
    g_format.capabilityFlags = pagedecoder::kCapabilityFlags;
    g_format.reserved = 0;
    g_format.text = nullptr;
    g_info.reserved0 = 0;
    g_info.version = IDP_INTERFACE_VERSION;
    CopyText(g_info.name, sizeof g_info.name,
             pagedecoder::LoadString(pagedecoder::IDS_PLUGIN_NAME));
    g_info.reserved1 = 0;
    g_info.formatCount = 1;
    g_info.formats = &g_format;
    try {
        pagedecoder::StartPhotoDecoders(info);
    } catch (...) {
        return IDP_ERR_FAILED;
    }
    return IDP_OK;
}

// A null argument is ignored and still reports success.
CV_EXPORT int32_t IDP_GetPlugInInfo(IDP_PlugInInfo** info) {
    ModuleContext context;
    if (info != nullptr)
        *info = &g_info;
    return IDP_OK;
}

CV_EXPORT int32_t IDP_OpenImage(const IDP_OpenParams* params, void** image) {
    ModuleContext context;
    if (params == nullptr)
        return IDP_ERR_NOT_SUPPORTED;
    // A null params gives -6 but a null output pointer gives -1; allocation failure below also
    // gives -6.
    if (image == nullptr)
        return IDP_ERR_FAILED;
    try {
        CPlpImage* object = new (std::nothrow) CPlpImage(params);
        if (object == nullptr)
            return IDP_ERR_NOT_SUPPORTED;
        // Each early return deletes the object, so no handle escapes before it is fully checked.
        if (!IsLayoutDocumentName(params->path)) {
            delete object;
            return IDP_ERR_NOT_SUPPORTED;
        }
        // Reading the info at open scans the file and builds page 0 before a handle is returned;
        // its error code is passed on unchanged.
        IDP_ImageInfo scratch{};
        const int32_t result = object->GetImageInfo(&scratch);
        if (result != IDP_OK) {
            delete object;
            return result;
        }
        *image = object;
        return IDP_OK;
    } catch (...) {
        return IDP_ERR_FAILED;
    }
}

CV_EXPORT int32_t IDP_GetImageInfo(void* image, IDP_ImageInfo* info) {
    ModuleContext context;
    if (image == nullptr)
        return IDP_ERR_FAILED;
    try {
        return static_cast<CPlpImage*>(image)->GetImageInfo(info);
    } catch (...) {
        return IDP_ERR_FAILED;
    }
}

CV_EXPORT int32_t IDP_GetPageInfo(void* image, int32_t page, IDP_PageInfo* info) {
    ModuleContext context;
    if (image == nullptr)
        return IDP_ERR_FAILED;
    try {
        return static_cast<CPlpImage*>(image)->GetPageInfo(page, info);
    } catch (...) {
        return IDP_ERR_FAILED;
    }
}

CV_EXPORT int32_t IDP_PageDecode(void* image, const IDP_DecodeParams* params,
                                 IDP_DecodeResult* result) {
    ModuleContext context;
    if (image == nullptr)
        return IDP_ERR_FAILED;
    try {
        return static_cast<CPlpImage*>(image)->PageDecode(params, result);
    } catch (...) {
        return IDP_ERR_FAILED;
    }
}

CV_EXPORT int32_t IDP_CloseImage(void* image) {
    ModuleContext context;
    // A null handle is harmless here because deleting a null pointer does nothing.
    delete static_cast<CPlpImage*>(image);
    return IDP_OK;
}
