// What the photo decoder modules (JPEG.ZPL, PNG.ZPL, BMP.ZPL) share: reading
// the photo from the memory the host hands over, the output bitmap (a packed
// bitmap in a global memory block: 24-bit BGR, or 8-bit with a grey palette),
// the row-by-row reduction into a wanted size, the pixel caps, and the IDP_
// entry points themselves, which each module forwards to with its codec.
//
// Nothing here keeps mutable state outside the objects a call makes, so the
// modules can decode on several threads at once.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "decoder/idp_records.h"

namespace photo {

// Largest bitmap a decoder hands back, in pixels (2^28: 768 MB at 24 bits).
// A photo larger than this is refused unless a wanted size brings its output
// below the cap; the cap is checked before the bitmap is allocated.
constexpr std::int64_t kMaxOutputPixels = std::int64_t(1) << 28;
// Largest photo a decoder reads at all, even with a wanted size (2^30, a
// little over 32 768 × 32 768): it bounds the work one photo can cost.
constexpr std::int64_t kMaxPhotoPixels = std::int64_t(1) << 30;
// Widest and highest photo a decoder reads (a decoder holds a few rows of
// the photo's full width): libpng's own limit, and far above JPEG's 65 535.
constexpr int kMaxPhotoSide = 1000000;

// The photo's bytes: the memory given in the open parameters, grown through
// the host's read-more routine when a decoder needs bytes beyond it. The path
// is never read.
class Input {
  public:
    Input() = default;
    Input(const std::uint8_t* data, std::size_t size, IDP_ReadMoreFn readMore, void* context)
        : data_(data), size_(size), readMore_(readMore), context_(context) {}

    const std::uint8_t* Data() const { return data_; }
    std::size_t Size() const { return size_; }
    // True when at least `bytes` bytes are available, asking the host for
    // more when they are not yet.
    bool Ensure(std::size_t bytes);
    // Makes everything the host has available (asks until it gives no more).
    void EnsureAll();

  private:
    const std::uint8_t* data_ = nullptr;
    std::size_t size_ = 0;
    IDP_ReadMoreFn readMore_ = nullptr;
    void* context_ = nullptr;
};

// A photo's size and kind, as its header tells them. Width and height are
// the upright ones (after the orientation a JPEG's EXIF data asks for).
struct Header {
    int width = 0;
    int height = 0;
    bool grey = false;    // decodes to 8-bit grey
    int orientation = 1;  // EXIF orientation 1-8 (JPEG only)
};

// The size a decoder reduces a width × height photo to for a wanted size
// (0 or less: no limit in that direction, the other keeps the photo's
// proportions). Never larger than the photo; at least 1 × 1.
void ReducedSize(int width, int height, int wantedWidth, int wantedHeight, int* outWidth,
                 int* outHeight);

// The packed bitmap a decode hands back: a 40-byte header, for grey a
// 256-entry grey colour table, then bottom-up rows of 24-bit BGR or 8-bit
// grey, each padded to 4 bytes. The block is freed unless released.
class Bitmap {
  public:
    Bitmap() = default;
    Bitmap(const Bitmap&) = delete;
    Bitmap& operator=(const Bitmap&) = delete;
    ~Bitmap();

    // Allocates the block; false when the size is not positive, above
    // kMaxOutputPixels, or memory cannot be had.
    bool Create(int width, int height, bool grey);
    int Width() const { return width_; }
    int Height() const { return height_; }
    int Channels() const { return grey_ ? 1 : 3; }
    std::size_t Stride() const { return stride_; }
    // Row y counted from the top of the picture (rows are stored bottom-up).
    std::uint8_t* RowFromTop(int y) const { return bits_ + stride_ * std::size_t(height_ - 1 - y); }
    // Hands the block over to the caller.
    HGLOBAL Release();

  private:
    HGLOBAL block_ = nullptr;
    std::uint8_t* bits_ = nullptr;
    int width_ = 0;
    int height_ = 0;
    bool grey_ = false;
    std::size_t stride_ = 0;
};

// Takes a photo's rows one at a time, in top-down or bottom-up order, with
// 1 (grey) or 3 (BGR) bytes per pixel, and writes them into the bitmap,
// reduced to the bitmap's size by area averaging (each bitmap pixel is the
// mean of the photo pixels that fall into it) or copied when the sizes are
// equal. Only one row of sums is held, so memory does not grow with the
// photo.
class RowReducer {
  public:
    // False when the bitmap is larger than the photo or channels differ.
    bool Start(Bitmap* out, int width, int height, bool bottomUp);
    // The next row in arrival order; rows past the photo's height are ignored.
    void Put(const std::uint8_t* row);
    // The next `count` rows in arrival order, each the same: `length` pixels
    // from `row`, then pixels equal to `fill` (one pixel) to the end. When
    // reducing, this costs the pixels given plus the bitmap's width per
    // bitmap row, however wide the photo and however many rows.
    void PutRows(const std::uint8_t* row, int length, const std::uint8_t* fill, std::int64_t count);
    // Rows still expected.
    int Remaining() const { return height_ - received_; }

  private:
    void Flush();

    Bitmap* out_ = nullptr;
    int width_ = 0;
    int height_ = 0;
    int channels_ = 0;
    bool bottomUp_ = false;
    bool copy_ = false;
    int received_ = 0;
    int currentRow_ = -1;  // bitmap row being summed
    std::int64_t rowsSummed_ = 0;
    std::vector<std::uint64_t> sums_;
    std::vector<std::uint32_t> columnOf_;     // bitmap column of each photo column
    std::vector<std::uint32_t> columnCount_;  // photo columns in each bitmap column
    std::vector<std::uint32_t> columnStart_;  // first photo column of each bitmap column
};

// One format's decoding, as a module gives it to the shared entry points.
struct Codec {
    std::uint32_t formatCode;
    const char* pageDescription;
    // Reads the header: IDP_OK, IDP_ERR_NOT_SUPPORTED when the bytes are not
    // this format, IDP_ERR_FAILED when they are but the header is damaged.
    int (*readHeader)(Input& input, Header* header);
    // Decodes the photo into a new bitmap, reduced for the wanted size (0:
    // none): IDP_OK with *bitmap set, or a failure code with nothing left.
    int (*decode)(Input& input, const Header& header, int wantedWidth, int wantedHeight,
                  HGLOBAL* bitmap);
};

// The IDP_ entry points of a decoder module, for its codec. Each catches
// every exception (running out of memory above all) and answers
// IDP_ERR_FAILED.
int OpenImage(const Codec& codec, const IDP_OpenParams* params, void** image);
int CloseImage(void* image);
int GetImageInfo(void* image, IDP_ImageInfo* info);
int GetPageInfo(void* image, int32_t page, IDP_PageInfo* info);
int PageDecode(void* image, const IDP_DecodeParams* params, IDP_DecodeResult* result);
// The answer to an exception inside the module: report it and keep the
// decoder (its calls catch their own exceptions, so one bad photo must not
// disable the format).
int ErrorHandlerAnswer(int32_t* reportOption);

}  // namespace photo

// The nine exports of a decoder module whose plug-in information is `info`
// and whose codec is `codec`.
#define CV_PHOTO_DECODER_EXPORTS(info, codec)                                         \
    CV_EXPORT int32_t IDP_Init(const IDP_InitInfo*) {                                 \
        return IDP_OK;                                                                \
    }                                                                                 \
    CV_EXPORT int32_t IDP_Free(void) {                                                \
        return IDP_OK;                                                                \
    }                                                                                 \
    CV_EXPORT int32_t IDP_GetPlugInInfo(IDP_PlugInInfo** out) {                       \
        if (out == nullptr)                                                           \
            return IDP_ERR_FAILED;                                                    \
        *out = const_cast<IDP_PlugInInfo*>(&(info));                                  \
        return IDP_OK;                                                                \
    }                                                                                 \
    CV_EXPORT int32_t IDP_OpenImage(const IDP_OpenParams* params, void** image) {     \
        return photo::OpenImage(codec, params, image);                                \
    }                                                                                 \
    CV_EXPORT int32_t IDP_CloseImage(void* image) {                                   \
        return photo::CloseImage(image);                                              \
    }                                                                                 \
    CV_EXPORT int32_t IDP_GetImageInfo(void* image, IDP_ImageInfo* out) {             \
        return photo::GetImageInfo(image, out);                                       \
    }                                                                                 \
    CV_EXPORT int32_t IDP_GetPageInfo(void* image, int32_t page, IDP_PageInfo* out) { \
        return photo::GetPageInfo(image, page, out);                                  \
    }                                                                                 \
    CV_EXPORT int32_t IDP_PageDecode(void* image, const IDP_DecodeParams* params,     \
                                     IDP_DecodeResult* result) {                      \
        return photo::PageDecode(image, params, result);                              \
    }                                                                                 \
    CV_EXPORT int32_t IDP_ErrorHandler(int32_t* reportOption) {                       \
        return photo::ErrorHandlerAnswer(reportOption);                               \
    }
