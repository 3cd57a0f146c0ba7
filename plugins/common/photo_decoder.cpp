/*
 * Shared machinery for the photo decoder plug-ins. Input serves the file's bytes and asks the host
 * for more through readMore. Bitmap builds the output DIB in a global memory block. RowReducer
 * takes decoded rows and either copies them or averages them into a smaller Bitmap. The IDP_ entry
 * points wrap a Codec: OpenImage runs readHeader once and keeps the Input and Header in a heap
 * Image, PageDecode later hands both to decode with the wanted size, and CloseImage frees the
 * Image. Guarded turns any exception escaping OpenImage or PageDecode into IDP_ERR_FAILED.
 */
#include "plugins/common/photo_decoder.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <new>

#include "platform/types.h"

namespace photo {

// Returns whether at least `bytes` bytes are held. It asks for the larger of `bytes` and twice the
// current size, capped at INT32_MAX: holding 100 and needing 120 asks for 200. The reply is taken
// as the total now available; only size_ changes, while the data pointer stays as it is.
bool Input::Ensure(std::size_t bytes) {
    if (bytes <= size_)
        return true;
    if (readMore_ == nullptr || data_ == nullptr)
        return false;
    // Ask for at least twice what is there, so that a decoder reading a few
    // bytes at a time makes few calls.
    std::size_t ask = std::max(bytes, size_ * 2);
    if (ask > std::size_t(INT32_MAX))
        ask = INT32_MAX;
    // Only when `bytes` itself exceeds INT32_MAX can the capped request fall short.
    if (ask < bytes)
        return false;
    int32_t available = 0;
    // A failing callback or a negative count leaves size_ unchanged.
    if (readMore_(context_, int32_t(ask), &available) != 0 || available < 0)
        return false;
    if (std::size_t(available) > size_)
        size_ = std::size_t(available);
    return bytes <= size_;
}

// Asks for one byte more each round, which Ensure turns into doubling, until the host adds nothing
// or INT32_MAX is reached.
void Input::EnsureAll() {
    while (readMore_ != nullptr && size_ < std::size_t(INT32_MAX)) {
        const std::size_t before = size_;
        Ensure(size_ + 1);
        if (size_ == before)
            break;
    }
}

// Both wanted sides clamp each side on its own, so proportions may change; one side scales the
// other with rounding, as in 64 × 48 to width 32 giving (1536 + 32) / 64 = 24. Wanted sizes at
// least the source size leave it unchanged, and results are at least 1.
void ReducedSize(int width, int height, int wantedWidth, int wantedHeight, int* outWidth,
                 int* outHeight) {
    int w = width, h = height;
    if (width > 0 && height > 0) {
        if (wantedWidth > 0 && wantedHeight > 0) {
            w = std::min(width, wantedWidth);
            h = std::min(height, wantedHeight);
        } else if (wantedWidth > 0 && wantedWidth < width) {
            w = wantedWidth;
            h = int(std::max<int64_t>(1, (int64_t(height) * wantedWidth + width / 2) / width));
        } else if (wantedHeight > 0 && wantedHeight < height) {
            h = wantedHeight;
            w = int(std::max<int64_t>(1, (int64_t(width) * wantedHeight + height / 2) / height));
        }
    }
    *outWidth = std::max(1, w);
    *outHeight = std::max(1, h);
}

// --- the output bitmap ------------------------------------------------------

namespace {

void Put16(std::uint8_t* p, unsigned v) {
    p[0] = std::uint8_t(v);
    p[1] = std::uint8_t(v >> 8);
}
void Put32(std::uint8_t* p, std::uint32_t v) {
    p[0] = std::uint8_t(v);
    p[1] = std::uint8_t(v >> 8);
    p[2] = std::uint8_t(v >> 16);
    p[3] = std::uint8_t(v >> 24);
}

}  // namespace

// Frees only a block that Release has not handed out.
Bitmap::~Bitmap() {
    if (block_ != nullptr) {
        GlobalUnlock(block_);
        GlobalFree(block_);
    }
}

bool Bitmap::Create(int width, int height, bool grey) {
    // The pixel count is multiplied in 64 bits so large sides cannot overflow before the cap
    // check.
    if (block_ != nullptr || width <= 0 || height <= 0 ||
        int64_t(width) * height > kMaxOutputPixels)
        return false;
    // Grey output is 8-bit with a 256-entry palette of 1024 bytes; colour is 24-bit. Width 5 in
    // colour gives 15 bytes padded to 16.
    const std::size_t stride = ((std::size_t(width) * (grey ? 8 : 24) + 31) / 32) * 4;
    const std::size_t palette = grey ? 256 * 4 : 0;
    const std::size_t image = stride * std::size_t(height);
    // The header's image-size field is 32 bits wide.
    if (image > UINT32_MAX)
        return false;
    HGLOBAL block = GlobalAlloc(GMEM_FIXED, 40 + palette + image);
    if (block == nullptr)
        return false;
    auto* p = static_cast<std::uint8_t*>(GlobalLock(block));
    if (p == nullptr) {
        GlobalFree(block);
        return false;
    }
    // Offset 16, the compression field, stays zero; pixel memory is not cleared here.
    std::memset(p, 0, 40);
    Put32(p, 40);
    Put32(p + 4, std::uint32_t(width));
    Put32(p + 8, std::uint32_t(height));  // positive: rows bottom-up
    Put16(p + 12, 1);
    Put16(p + 14, grey ? 8 : 24);
    Put32(p + 20, std::uint32_t(image));
    if (grey) {
        Put32(p + 32, 256);
        for (unsigned i = 0; i < 256; ++i) {
            std::uint8_t* e = p + 40 + 4 * i;
            // Entry i is grey level i in blue, green, red, with the reserved byte 0.
            e[0] = e[1] = e[2] = std::uint8_t(i);
            e[3] = 0;
        }
    }
    // bits_ stays valid while the block is locked, until Release.
    bits_ = p + 40 + palette;
    block_ = block;
    width_ = width;
    height_ = height;
    grey_ = grey;
    stride_ = stride;
    return true;
}

HGLOBAL Bitmap::Release() {
    HGLOBAL block = block_;
    if (block == nullptr)
        return nullptr;
    // The padding at the end of each row is the only part no decoder writes;
    // it is cleared here rather than at allocation, so that a decode that
    // fails early never touches the block's pages.
    const std::size_t used = std::size_t(width_) * std::size_t(Channels());
    if (used < stride_) {
        for (int y = 0; y < height_; ++y)
            std::memset(bits_ + stride_ * std::size_t(y) + used, 0, stride_ - used);
    }
    GlobalUnlock(block);
    block_ = nullptr;
    bits_ = nullptr;
    return block;
}

// --- reduction --------------------------------------------------------------

bool RowReducer::Start(Bitmap* out, int width, int height, bool bottomUp) {
    // The output may not be larger than the source in either direction.
    if (out == nullptr || width <= 0 || height <= 0 || out->Width() > width ||
        out->Height() > height)
        return false;
    out_ = out;
    width_ = width;
    height_ = height;
    channels_ = out->Channels();
    bottomUp_ = bottomUp;
    // Equal sizes copy rows directly and skip the column tables.
    copy_ = out->Width() == width && out->Height() == height;
    received_ = 0;
    currentRow_ = -1;
    rowsSummed_ = 0;
    if (!copy_) {
        const int outWidth = out->Width();
        columnOf_.resize(std::size_t(width));
        columnCount_.assign(std::size_t(outWidth), 0);
        for (int x = 0; x < width; ++x) {
            // Source column x goes to output column x × outWidth / width, rounded down. With 5
            // columns into 2 this gives 0, 0, 0, 1, 1, so the counts are 3 and 2.
            const auto c = std::uint32_t(int64_t(x) * outWidth / width);
            columnOf_[std::size_t(x)] = c;
            ++columnCount_[c];
        }
        // Filling backwards leaves each output column its lowest source column, here {0, 3, 5};
        // the extra entry, width, closes the last column.
        columnStart_.assign(std::size_t(outWidth) + 1, std::uint32_t(width));
        for (int x = width - 1; x >= 0; --x)
            columnStart_[columnOf_[std::size_t(x)]] = std::uint32_t(x);
        sums_.assign(std::size_t(outWidth) * std::size_t(channels_), 0);
    }
    return true;
}

void RowReducer::Flush() {
    if (currentRow_ < 0 || rowsSummed_ == 0)
        return;
    std::uint8_t* dst = out_->RowFromTop(currentRow_);
    const int outWidth = out_->Width();
    std::uint64_t* s = sums_.data();
    for (int x = 0; x < outWidth; ++x) {
        // Since the output width never exceeds the source width, every output column has at least
        // one source column, so n is never zero; (sum + n/2)/n rounds to nearest.
        const std::uint64_t n =
            std::uint64_t(columnCount_[std::size_t(x)]) * std::uint64_t(rowsSummed_);
        for (int c = 0; c < channels_; ++c) {
            *dst++ = std::uint8_t((*s + n / 2) / n);
            *s++ = 0;
        }
    }
    rowsSummed_ = 0;
}

void RowReducer::Put(const std::uint8_t* row) {
    // Rows beyond the declared height are ignored.
    if (received_ >= height_)
        return;
    // In bottom-up order the first row received is the bottom one.
    const int y = bottomUp_ ? height_ - 1 - received_ : received_;
    ++received_;
    if (copy_) {
        std::memcpy(out_->RowFromTop(y), row, std::size_t(width_) * std::size_t(channels_));
        return;
    }
    // Rows arrive in monotone order, so moving to a new target row means the previous one is
    // complete and can be flushed.
    const int target = int(int64_t(y) * out_->Height() / height_);
    if (target != currentRow_) {
        Flush();
        currentRow_ = target;
    }
    std::uint64_t* sums = sums_.data();
    const std::uint32_t* columnOf = columnOf_.data();
    if (channels_ == 1) {
        for (int x = 0; x < width_; ++x)
            sums[columnOf[x]] += row[x];
    } else {
        for (int x = 0; x < width_; ++x) {
            std::uint64_t* s = sums + 3 * columnOf[x];
            s[0] += row[0];
            s[1] += row[1];
            s[2] += row[2];
            row += 3;
        }
    }
    ++rowsSummed_;
    // The last row has no successor to trigger its flush.
    if (received_ == height_)
        Flush();
}

// Adds `count` rows, each `length` given pixels followed by the fill colour, in bulk: rows landing
// in one output row are summed once, multiplied by how many there are.
void RowReducer::PutRows(const std::uint8_t* row, int length, const std::uint8_t* fill,
                         std::int64_t count) {
    length = std::max(0, std::min(length, width_));
    count = std::min<std::int64_t>(count, Remaining());
    const std::size_t ch = std::size_t(channels_);
    while (count > 0) {
        const int y = bottomUp_ ? height_ - 1 - received_ : received_;
        if (copy_) {
            std::uint8_t* dst = out_->RowFromTop(y);
            std::memcpy(dst, row, std::size_t(length) * ch);
            for (int x = length; x < width_; ++x)
                std::memcpy(dst + std::size_t(x) * ch, fill, ch);
            ++received_;
            --count;
            continue;
        }
        const std::int64_t outHeight = out_->Height();
        const int target = int(std::int64_t(y) * outHeight / height_);
        if (target != currentRow_) {
            Flush();
            currentRow_ = target;
        }
        // The rows still to come that fall into the same bitmap row.
        std::int64_t same;
        if (bottomUp_) {
            // In bottom-up order y falls, so the run ends at the first source row of the target,
            // rounded up: height 30 000 into 300 gives target 299 starting at 29 900, so y = 29
            // 999 leaves 100 rows.
            const std::int64_t first = (std::int64_t(target) * height_ + outHeight - 1) / outHeight;
            same = y - first + 1;
        } else {
            const std::int64_t last =
                ((std::int64_t(target) + 1) * height_ + outHeight - 1) / outHeight - 1;
            same = last - y + 1;
        }
        const std::int64_t n = std::min(count, same);
        const auto times = std::uint64_t(n);
        std::uint64_t* sums = sums_.data();
        for (int x = 0; x < length; ++x) {
            std::uint64_t* s = sums + ch * columnOf_[std::size_t(x)];
            for (std::size_t c = 0; c < ch; ++c)
                s[c] += times * row[std::size_t(x) * ch + c];
        }
        if (length < width_) {
            // The output column where the given pixels end receives only its remaining source
            // columns: 5 into 2 with length 2 puts 1 fill pixel in column 0, then column 1 takes
            // all 2.
            const std::uint32_t first = columnOf_[std::size_t(length)];
            const int outWidth = out_->Width();
            for (int col = int(first); col < outWidth; ++col) {
                const std::uint64_t pixels =
                    col == int(first) ? columnStart_[std::size_t(col) + 1] - std::uint32_t(length)
                                      : columnCount_[std::size_t(col)];
                std::uint64_t* s = sums + ch * std::size_t(col);
                for (std::size_t c = 0; c < ch; ++c)
                    s[c] += times * pixels * fill[c];
            }
        }
        rowsSummed_ += n;
        received_ += int(n);
        count -= n;
        if (received_ == height_)
            Flush();
    }
}

// --- the entry points -------------------------------------------------------

namespace {

// Keeps what readHeader found, together with the input, for the later decode.
struct Image {
    const Codec* codec;
    Input input;
    Header header;
};

// Stops any exception, including allocation failure, from crossing the plug-in boundary.
template <typename F>
int Guarded(F&& f) {
    try {
        return f();
    } catch (...) {
        return IDP_ERR_FAILED;
    }
}

}  // namespace

int OpenImage(const Codec& codec, const IDP_OpenParams* params, void** image) {
    return Guarded([&] {
        if (params == nullptr || image == nullptr)
            return int(IDP_ERR_FAILED);
        *image = nullptr;
        if (params->contents == nullptr || params->contentsSize < 0)
            return int(IDP_ERR_NOT_SUPPORTED);
        auto* made = new Image{
            &codec,
            Input(static_cast<const std::uint8_t*>(params->contents),
                  std::size_t(params->contentsSize), params->readMore, params->readMoreContext),
            Header{}};
        const int result = codec.readHeader(made->input, &made->header);
        if (result != IDP_OK) {
            // A header that does not read frees the image and passes on the codec's code.
            delete made;
            return result;
        }
        *image = made;
        return int(IDP_OK);
    });
}

int CloseImage(void* image) {
    delete static_cast<Image*>(image);
    return IDP_OK;
}

int GetImageInfo(void* image, IDP_ImageInfo* info) {
    auto* img = static_cast<Image*>(image);
    if (img == nullptr || info == nullptr)
        return IDP_ERR_FAILED;
    info->formatCode = img->codec->formatCode;
    // Reports the stored sizes, not any reduced size; there is always one page.
    info->width = img->header.width;
    info->height = img->header.height;
    info->bitsPerChannel = 8;
    info->channels = img->header.grey ? 1 : 3;
    info->pageCount = 1;
    return IDP_OK;
}

int GetPageInfo(void* image, int32_t page, IDP_PageInfo* info) {
    auto* img = static_cast<Image*>(image);
    if (img == nullptr || info == nullptr)
        return IDP_ERR_FAILED;
    if (page != 0)
        return IDP_ERR_PAGE_RANGE;
    info->one = 1;
    info->width = img->header.width;
    info->height = img->header.height;
    info->bitsPerChannel = 8;
    info->channels = img->header.grey ? 1 : 3;
    // Zeroing the whole field before copying at most size − 1 characters keeps the description
    // terminated.
    std::memset(info->description, 0, sizeof info->description);
    std::strncpy(info->description, img->codec->pageDescription, sizeof info->description - 1);
    return IDP_OK;
}

int PageDecode(void* image, const IDP_DecodeParams* params, IDP_DecodeResult* result) {
    return Guarded([&] {
        auto* img = static_cast<Image*>(image);
        if (img == nullptr || params == nullptr || result == nullptr)
            return int(IDP_ERR_FAILED);
        // Cleared first, so any failure leaves both results null.
        result->bitmap = nullptr;
        result->metafile = nullptr;
        if (params->pageIndex != 0)
            return int(IDP_ERR_PAGE_RANGE);
        HGLOBAL bitmap = nullptr;
        // The wanted width and height go to the codec unchanged.
        const int code =
            img->codec->decode(img->input, img->header, params->width, params->height, &bitmap);
        if (code != IDP_OK)
            return code;
        result->bitmap = bitmap;
        return int(IDP_OK);
    });
}

// Answers 1 whatever it is given.
int ErrorHandlerAnswer(int32_t*) {
    return 1;
}

}  // namespace photo
