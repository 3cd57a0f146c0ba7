// The page decoder: CPlpImage, the image object behind an IDP_ image handle
// of a layout document, and what it is built from (reading and scanning the
// document, building pages lazily, the page pixel size). The exported entry
// points are in exports.cpp; rendering is CPageRenderer (page_renderer.h).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "decoder/idp_records.h"
#include "engine/layout_document.h"
#include "engine/page_factory.h"
#include "engine/xmlb_context.h"

namespace pagedecoder {

// Texts of the module's string table.
inline constexpr int IDS_PLUGIN_NAME = 1;  // "Corvantis"
inline constexpr int IDS_PAGE_NAME = 2;    // "Corvantis Document Page"
inline constexpr int IDS_FORMAT_NAME = 3;  // "Corvantis Document"
const char* LoadString(int id);

// The format code "PLP\0" and the capability flags of the format record.
inline constexpr uint32_t kFormatCode = 0x00504C50;
inline constexpr uint32_t kCapabilityFlags = 0x00808040;

// Bytes of a row of a 24-bit bitmap `width` pixels wide (multiple of 4).
inline int64_t Stride24(int64_t width) {
    return ((24 * width + 31) / 32) * 4;
}

// Page size (internal units, 2540 per inch) to pixels at `dpi`: the size is
// multiplied by the single-precision constant 1/2540 (just below the exact
// value) in double precision and truncated, so Letter at 96 dpi is 815 × 1055.
int PagePixels(double size, int dpi);

// The screen's logical resolution (a screen context of a plug-in without a
// display reports 96 dpi), horizontal and vertical.
void ScreenResolution(int* dpiX, int* dpiY);

// Makes the photo decoders available to the renderer (once per process,
// from the first IDP_Init).
void StartPhotoDecoders(const IDP_InitInfo* info);

class CPlpImage {
  public:
    explicit CPlpImage(const IDP_OpenParams* params);
    virtual ~CPlpImage();
    CPlpImage(const CPlpImage&) = delete;
    CPlpImage& operator=(const CPlpImage&) = delete;

    // The operations in their slot order after the destructor.
    virtual int32_t GetImageInfo(IDP_ImageInfo* info);
    virtual int32_t GetPageInfo(int32_t page, IDP_PageInfo* info);
    virtual int32_t PageDecode(const IDP_DecodeParams* params, IDP_DecodeResult* result);

    // Document steps (public for the tests).
    bool Scan();
    bool PrepareEngine();
    // Parses the page definition at offset-table entry `index` and builds it
    // into the layout document at that index. Non-zero on success.
    int BuildPage(int index);
    int PageCount() const { return pageCount_; }
    int Version() const { return version_; }
    const std::vector<int32_t>* Offsets() const { return offsets_; }
    const CLayoutDoc* Document() const { return doc_; }

  private:
    // ---- fields, in order ----------------------------------------------------
    IDP_OpenParams params_{};
    const void* contents2_ = nullptr;
    CLayoutDoc* doc_ = nullptr;
    std::string path_;
    int32_t pageCount_ = -1;
    int32_t width_ = 0;
    int32_t height_ = 0;
    int32_t bitsPerChannel_ = 8;
    int32_t channels_ = 3;
    int32_t bitsPerPixel_ = 24;
    int32_t paletteEntries_ = 0;
    CPageFactory* factory_ = nullptr;
    std::vector<int32_t>* offsets_ = nullptr;
    xmlBContext* ctx_ = nullptr;
    int32_t version_ = 1;
};

}  // namespace pagedecoder
