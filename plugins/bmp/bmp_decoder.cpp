// BMP.ZPL: Windows and OS/2 bitmaps of 1, 4, 8, 16, 24 and 32 bits, stored
// bottom-up or top-down, uncompressed, with bit fields, or run-length encoded
// (RLE8, RLE4). Every length, offset and palette size in the headers is
// checked against the bytes there are before anything is read through it.
#include "plugins/bmp/bmp_decoder.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <vector>

#include "platform/types.h"

namespace bmp {

namespace {

using photo::Input;

std::uint16_t U16(const std::uint8_t* p) {
    return std::uint16_t(p[0] | (p[1] << 8));
}
std::uint32_t U32(const std::uint8_t* p) {
    return std::uint32_t(p[0]) | (std::uint32_t(p[1]) << 8) | (std::uint32_t(p[2]) << 16) |
           (std::uint32_t(p[3]) << 24);
}

enum Compression { kRgb = 0, kRle8 = 1, kRle4 = 2, kBitFields = 3, kAlphaBitFields = 6 };

// One colour channel of a 16- or 32-bit pixel: its mask, the shift to its
// lowest bit and its largest value.
struct Channel {
    std::uint32_t mask = 0;
    int shift = 0;
    std::uint32_t max = 0;
    std::uint8_t Scale(std::uint32_t pixel) const {
        if (max == 0)
            return 0;
        const std::uint64_t v = (pixel & mask) >> shift;
        return std::uint8_t((v * 255 + max / 2) / max);
    }
};

// A channel mask must be one run of set bits (or none at all).
bool MakeChannel(std::uint32_t mask, int bits, Channel* out) {
    out->mask = mask;
    if (mask == 0)
        return true;
    if (bits < 32 && (mask >> bits) != 0)
        return false;
    int shift = 0;
    while (((mask >> shift) & 1) == 0)
        ++shift;
    const std::uint32_t value = mask >> shift;
    if ((value & (value + 1)) != 0)
        return false;
    out->shift = shift;
    out->max = value;
    return true;
}

struct Info {
    int width = 0;
    int height = 0;
    bool bottomUp = true;
    int bits = 0;
    int compression = kRgb;
    std::size_t offBits = 0;
    int colours = 0;                    // palette entries (8 bits or fewer)
    std::uint8_t palette[256][3] = {};  // blue, green, red
    bool grey = false;
    Channel channels[3];  // red, green, blue (16 and 32 bits)
};

int Parse(Input& in, Info* info) {
    if (!in.Ensure(2) || in.Data()[0] != 'B' || in.Data()[1] != 'M')
        return IDP_ERR_NOT_SUPPORTED;
    if (!in.Ensure(18))
        return IDP_ERR_FAILED;
    const std::uint32_t headerSize = U32(in.Data() + 14);
    if (headerSize != 12 && headerSize != 40 && headerSize != 52 && headerSize != 56 &&
        headerSize != 64 && headerSize != 108 && headerSize != 124)
        return IDP_ERR_FAILED;
    if (!in.Ensure(14 + std::size_t(headerSize)))
        return IDP_ERR_FAILED;
    const std::uint8_t* d = in.Data();
    info->offBits = U32(d + 10);
    std::int64_t width, height;
    int planes;
    std::uint32_t used = 0;
    if (headerSize == 12) {
        width = U16(d + 18);
        height = U16(d + 20);
        planes = U16(d + 22);
        info->bits = U16(d + 24);
        info->compression = kRgb;
    } else {
        width = std::int32_t(U32(d + 18));
        height = std::int32_t(U32(d + 22));
        planes = U16(d + 26);
        info->bits = U16(d + 28);
        info->compression = int(U32(d + 30));
        used = U32(d + 46);
    }
    if (width <= 0 || height == 0 || planes != 1)
        return IDP_ERR_FAILED;
    info->bottomUp = height > 0;
    if (height < 0)
        height = -height;
    if (width > photo::kMaxPhotoSide || height > photo::kMaxPhotoSide ||
        width * height > photo::kMaxPhotoPixels)
        return IDP_ERR_FAILED;
    info->width = int(width);
    info->height = int(height);

    const int bits = info->bits;
    switch (info->compression) {
        case kRgb:
            if (bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32)
                return IDP_ERR_FAILED;
            break;
        case kRle8:
        case kRle4:
            // Run-length data is always stored bottom-up.
            if (bits != (info->compression == kRle8 ? 8 : 4) || !info->bottomUp || headerSize == 12)
                return IDP_ERR_FAILED;
            break;
        case kBitFields:
        case kAlphaBitFields:
            // With the 64-byte OS/2 header, 3 means Huffman coding.
            if ((bits != 16 && bits != 32) || headerSize == 64 || headerSize == 12)
                return IDP_ERR_FAILED;
            break;
        default:
            return IDP_ERR_FAILED;
    }

    // Bit-field masks: inside the header from 52 bytes on, else right
    // after the 40-byte header.
    std::size_t paletteAt = 14 + headerSize;
    if (info->compression == kBitFields || info->compression == kAlphaBitFields) {
        if (headerSize == 40) {
            paletteAt += info->compression == kBitFields ? 12 : 16;
            if (!in.Ensure(paletteAt))
                return IDP_ERR_FAILED;
            d = in.Data();
        }
        for (int c = 0; c < 3; ++c) {
            if (!MakeChannel(U32(d + 54 + 4 * c), bits, &info->channels[c]))
                return IDP_ERR_FAILED;
        }
    } else if (bits == 16) {
        MakeChannel(0x7C00, 16, &info->channels[0]);
        MakeChannel(0x03E0, 16, &info->channels[1]);
        MakeChannel(0x001F, 16, &info->channels[2]);
    } else if (bits == 32) {
        MakeChannel(0x00FF0000, 32, &info->channels[0]);
        MakeChannel(0x0000FF00, 32, &info->channels[1]);
        MakeChannel(0x000000FF, 32, &info->channels[2]);
    }

    if (bits <= 8) {
        const std::uint32_t most = 1u << bits;
        const std::uint32_t count = used == 0 ? most : used;
        if (count > most)
            return IDP_ERR_FAILED;
        const std::size_t entry = headerSize == 12 ? 3 : 4;
        if (!in.Ensure(paletteAt + entry * count))
            return IDP_ERR_FAILED;
        d = in.Data();
        info->colours = int(count);
        info->grey = true;
        for (std::uint32_t i = 0; i < count; ++i) {
            const std::uint8_t* e = d + paletteAt + entry * i;
            std::memcpy(info->palette[i], e, 3);
            if (e[0] != e[1] || e[1] != e[2])
                info->grey = false;
        }
    }

    // The pixels start after the headers and inside the data.
    if (info->offBits < 14 + std::size_t(headerSize) || !in.Ensure(info->offBits + 1))
        return IDP_ERR_FAILED;
    return IDP_OK;
}

int ReadHeader(Input& in, photo::Header* header) {
    Info info;
    const int result = Parse(in, &info);
    if (result != IDP_OK)
        return result;
    header->width = info.width;
    header->height = info.height;
    header->grey = info.grey;
    return IDP_OK;
}

// Turns the first `count` palette indices of a row into grey values or BGR
// pixels; false when an index lies past the palette.
bool ConvertIndices(const Info& info, const std::uint8_t* indices, std::uint8_t* out, int count) {
    const int n = info.colours;
    if (info.grey) {
        for (int x = 0; x < count; ++x) {
            const int i = indices[x];
            if (i >= n)
                return false;
            out[x] = info.palette[i][0];
        }
    } else {
        for (int x = 0; x < count; ++x) {
            const int i = indices[x];
            if (i >= n)
                return false;
            std::memcpy(out + 3 * x, info.palette[i], 3);
        }
    }
    return true;
}

bool ConvertIndices(const Info& info, const std::uint8_t* indices, std::uint8_t* out) {
    return ConvertIndices(info, indices, out, info.width);
}

// One stored row of an uncompressed bitmap into grey or BGR; false on a bad
// palette index.
bool ConvertRow(const Info& info, const std::uint8_t* src, std::uint8_t* indices,
                std::uint8_t* out) {
    const int w = info.width;
    switch (info.bits) {
        case 1:
            for (int x = 0; x < w; ++x)
                indices[x] = (src[x >> 3] >> (7 - (x & 7))) & 1;
            return ConvertIndices(info, indices, out);
        case 4:
            for (int x = 0; x < w; ++x)
                indices[x] = (x & 1) != 0 ? src[x >> 1] & 15 : src[x >> 1] >> 4;
            return ConvertIndices(info, indices, out);
        case 8:
            return ConvertIndices(info, src, out);
        case 16:
            for (int x = 0; x < w; ++x) {
                const std::uint32_t v = U16(src + 2 * x);
                out[3 * x] = info.channels[2].Scale(v);
                out[3 * x + 1] = info.channels[1].Scale(v);
                out[3 * x + 2] = info.channels[0].Scale(v);
            }
            return true;
        case 24:
            std::memcpy(out, src, std::size_t(w) * 3);
            return true;
        default:  // 32
            if (info.compression == kRgb) {
                for (int x = 0; x < w; ++x)
                    std::memcpy(out + 3 * x, src + 4 * x, 3);
            } else {
                for (int x = 0; x < w; ++x) {
                    const std::uint32_t v = U32(src + 4 * x);
                    out[3 * x] = info.channels[2].Scale(v);
                    out[3 * x + 1] = info.channels[1].Scale(v);
                    out[3 * x + 2] = info.channels[0].Scale(v);
                }
            }
            return true;
    }
}

// Run-length data: rows come bottom-up; pixels a row does not set, and rows
// a delta or the end marker skips, take palette entry 0. Runs past the end
// of a row are cut off. Data that ends before the last row is damaged.
// Only the part of a row that runs set is converted; the rest, and runs of
// skipped rows, go to the reducer as one colour, so a tiny file announcing
// a huge bitmap costs little more than the bitmap it is reduced to.
int DecodeRle(const Info& info, const std::uint8_t* p, const std::uint8_t* end,
              photo::RowReducer& reducer, std::uint8_t* indices, std::uint8_t* row) {
    const bool rle4 = info.compression == kRle4;
    const int w = info.width;
    const int n = info.colours;
    std::uint8_t blank[3];
    const std::uint8_t zero = 0;
    ConvertIndices(info, &zero, blank, 1);
    int x = 0;
    int used = 0;  // pixels of the current row that runs reached
    bool bad = false;
    // The current row, then `more` skipped rows.
    auto emit = [&](std::int64_t more) {
        if (!ConvertIndices(info, indices, row, used))
            bad = true;
        reducer.PutRows(row, used, blank, 1);
        std::memset(indices, 0, std::size_t(used));
        used = 0;
        if (more > 0)
            reducer.PutRows(row, 0, blank, more);
    };
    auto put = [&](int pixel) {
        if (pixel >= n) {
            bad = true;
        } else if (x < w) {
            indices[x] = std::uint8_t(pixel);
            used = std::max(used, x + 1);
        }
        ++x;
    };
    while (reducer.Remaining() > 0 && !bad) {
        if (end - p < 2)
            return IDP_ERR_FAILED;
        const int count = p[0];
        const int value = p[1];
        p += 2;
        if (count > 0) {
            for (int k = 0; k < count && x < w; ++k)
                put(rle4 ? ((k & 1) != 0 ? value & 15 : value >> 4) : value);
        } else if (value == 0) {  // end of row
            emit(0);
            x = 0;
        } else if (value == 1) {  // end of bitmap
            emit(reducer.Remaining() - 1);
        } else if (value == 2) {  // delta: right and up
            if (end - p < 2)
                return IDP_ERR_FAILED;
            x = std::min(w, x + p[0]);
            if (p[1] > 0)
                emit(p[1] - 1);
            p += 2;
        } else {  // `value` pixels given one by one, padded to 16 bits
            const std::ptrdiff_t bytes = rle4 ? (value + 1) / 2 : value;
            if (end - p < bytes)
                return IDP_ERR_FAILED;
            for (int k = 0; k < value && x < w; ++k)
                put(rle4 ? ((k & 1) != 0 ? p[k / 2] & 15 : p[k / 2] >> 4) : p[k]);
            p += std::min<std::ptrdiff_t>(bytes + (bytes & 1), end - p);
        }
        x = std::min(x, w);
    }
    return bad ? IDP_ERR_FAILED : IDP_OK;
}

int Decode(Input& in, const photo::Header&, int wantedWidth, int wantedHeight, HGLOBAL* out) {
    Info info;
    if (Parse(in, &info) != IDP_OK)
        return IDP_ERR_FAILED;
    const int w = info.width, h = info.height;
    int outWidth, outHeight;
    photo::ReducedSize(w, h, wantedWidth, wantedHeight, &outWidth, &outHeight);
    const bool rle = info.compression == kRle8 || info.compression == kRle4;
    const std::size_t stride = ((std::size_t(w) * std::size_t(info.bits) + 31) / 32) * 4;
    if (!rle) {
        // Every row must be there before anything is allocated.
        const std::uint64_t need = std::uint64_t(info.offBits) + std::uint64_t(stride) * h;
        if (need > SIZE_MAX || !in.Ensure(std::size_t(need)))
            return IDP_ERR_FAILED;
    } else {
        in.EnsureAll();
    }
    photo::Bitmap bitmap;
    if (!bitmap.Create(outWidth, outHeight, info.grey))
        return IDP_ERR_FAILED;
    photo::RowReducer reducer;
    if (!reducer.Start(&bitmap, w, h, info.bottomUp))
        return IDP_ERR_FAILED;
    std::vector<std::uint8_t> indices(std::size_t(w), 0);
    std::vector<std::uint8_t> row(std::size_t(w) * std::size_t(bitmap.Channels()));
    const std::uint8_t* data = in.Data();
    if (rle) {
        const int result = DecodeRle(info, data + info.offBits, data + in.Size(), reducer,
                                     indices.data(), row.data());
        if (result != IDP_OK)
            return result;
    } else {
        for (int y = 0; y < h; ++y) {
            if (!ConvertRow(info, data + info.offBits + stride * std::size_t(y), indices.data(),
                            row.data()))
                return IDP_ERR_FAILED;
            reducer.Put(row.data());
        }
    }
    *out = bitmap.Release();
    return IDP_OK;
}

}  // namespace

const photo::Codec kCodec = {kFormatCode, "BMP Image", ReadHeader, Decode};

}  // namespace bmp
