// PNG.ZPL's codec on libpng: every colour type and depth (palette, grey,
// grey with alpha, colour, colour with alpha; 1 to 16 bits; interlaced or
// not). Alpha, and the transparency chunk, are composited on white. The
// gamma, chromaticity, sRGB and ICC chunks are ignored: the samples are used
// as stored, as the page decoder's other photos are.
//
// libpng reports errors by longjmp. Every libpng call is made from a
// function whose frame holds only plain values (Run and ReadHeaderPng); the
// objects that own memory live in their callers and are cleaned up there,
// so the jump skips no destructor.
#include "plugins/png/png_decoder.h"

#include <png.h>

#include <csetjmp>
#include <cstring>
#include <vector>

namespace pngcodec {

namespace {

using photo::Input;

// Interlaced photos are decoded whole before they are reduced, so their
// size is capped lower (2^26 pixels, 256 MB of samples at most).
constexpr std::int64_t kMaxInterlacedPixels = std::int64_t(1) << 26;

struct Reader {
    Input* input;
    std::size_t at;
};

void ReadData(png_structp png, png_bytep out, png_size_t length) {
    auto* r = static_cast<Reader*>(png_get_io_ptr(png));
    if (length > SIZE_MAX - r->at || !r->input->Ensure(r->at + length))
        png_error(png, "the data ends early");
    std::memcpy(out, r->input->Data() + r->at, length);
    r->at += length;
}

void Error(png_structp png, png_const_charp) {
    png_longjmp(png, 1);
}
void Warning(png_structp, png_const_charp) {}

// The libpng objects of one read, destroyed with it.
struct Png {
    png_structp png = nullptr;
    png_infop info = nullptr;
    Reader reader{};

    explicit Png(Input* input) : reader{input, 0} {
        png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, Error, Warning);
        if (png != nullptr)
            info = png_create_info_struct(png);
        if (info != nullptr) {
            png_set_read_fn(png, &reader, ReadData);
            // Colour management is not done, so a profile is not checked.
            png_set_option(png, PNG_SKIP_sRGB_CHECK_PROFILE, PNG_OPTION_ON);
            png_set_user_limits(png, photo::kMaxPhotoSide, photo::kMaxPhotoSide);
        }
    }
    ~Png() { png_destroy_read_struct(&png, &info, nullptr); }
    bool Ok() const { return info != nullptr; }
};

bool HasSignature(Input& in) {
    return in.Ensure(8) && png_sig_cmp(in.Data(), 0, 8) == 0;
}

// White under a sample of the given opacity.
inline std::uint8_t OnWhite(unsigned value, unsigned alpha) {
    return std::uint8_t((value * alpha + 255 * (255 - alpha) + 127) / 255);
}

// The palette composited on white, as BGR, and whether it is all grey.
struct Palette {
    int count = 0;
    std::uint8_t bgr[256][3] = {};
    bool grey = true;
};

void ReadPalette(png_structp png, png_infop info, Palette* out) {
    png_colorp colours = nullptr;
    int count = 0;
    if (png_get_PLTE(png, info, &colours, &count) == 0 || colours == nullptr)
        count = 0;
    png_bytep alpha = nullptr;
    int alphaCount = 0;
    if (png_get_tRNS(png, info, &alpha, &alphaCount, nullptr) == 0 || alpha == nullptr)
        alphaCount = 0;
    out->count = count;
    out->grey = true;
    for (int i = 0; i < count && i < 256; ++i) {
        const unsigned a = i < alphaCount ? alpha[i] : 255;
        out->bgr[i][0] = OnWhite(colours[i].blue, a);
        out->bgr[i][1] = OnWhite(colours[i].green, a);
        out->bgr[i][2] = OnWhite(colours[i].red, a);
        if (colours[i].red != colours[i].green || colours[i].green != colours[i].blue)
            out->grey = false;
    }
}

int ReadHeaderPng(Png* p, photo::Header* header) {
    if (setjmp(png_jmpbuf(p->png)))
        return IDP_ERR_FAILED;
    png_read_info(p->png, p->info);
    const png_uint_32 width = png_get_image_width(p->png, p->info);
    const png_uint_32 height = png_get_image_height(p->png, p->info);
    if (width == 0 || height == 0 || std::int64_t(width) * height > photo::kMaxPhotoPixels)
        return IDP_ERR_FAILED;
    const int type = png_get_color_type(p->png, p->info);
    bool grey = (type & PNG_COLOR_MASK_COLOR) == 0;
    if (type == PNG_COLOR_TYPE_PALETTE) {
        Palette palette;
        ReadPalette(p->png, p->info, &palette);
        if (palette.count == 0)
            return IDP_ERR_FAILED;
        grey = palette.grey;
    }
    header->width = int(width);
    header->height = int(height);
    header->grey = grey;
    return IDP_OK;
}

int ReadHeader(Input& in, photo::Header* header) {
    if (!HasSignature(in))
        return IDP_ERR_NOT_SUPPORTED;
    Png p(&in);
    if (!p.Ok())
        return IDP_ERR_FAILED;
    return ReadHeaderPng(&p, header);
}

// Everything one decode works on; owned by Decode, filled and used by Run.
struct Job {
    Png* p;
    const photo::Header* header;
    int wantedWidth, wantedHeight;
    photo::Bitmap* bitmap;
    photo::RowReducer* reducer;
    Palette* palette;
    std::vector<std::uint8_t>* rows;  // one row, or the whole interlaced photo
    std::vector<std::uint8_t>* out;   // one converted row
};

// One decoded row into grey or BGR; false on a palette index past the
// palette.
bool Convert(const Job& job, const std::uint8_t* src, int channels, bool palette,
             std::uint8_t* dst) {
    const int w = job.header->width;
    if (palette) {
        const Palette& pal = *job.palette;
        for (int x = 0; x < w; ++x) {
            if (src[x] >= pal.count)
                return false;
        }
        if (job.header->grey) {
            for (int x = 0; x < w; ++x)
                dst[x] = pal.bgr[src[x]][0];
        } else {
            for (int x = 0; x < w; ++x)
                std::memcpy(dst + 3 * x, pal.bgr[src[x]], 3);
        }
        return true;
    }
    switch (channels) {
        case 1:
        case 3:
            std::memcpy(dst, src, std::size_t(w) * std::size_t(channels));
            break;
        case 2:
            for (int x = 0; x < w; ++x)
                dst[x] = OnWhite(src[2 * x], src[2 * x + 1]);
            break;
        default:
            for (int x = 0; x < w; ++x) {
                const unsigned a = src[4 * x + 3];
                dst[3 * x] = OnWhite(src[4 * x], a);
                dst[3 * x + 1] = OnWhite(src[4 * x + 1], a);
                dst[3 * x + 2] = OnWhite(src[4 * x + 2], a);
            }
    }
    return true;
}

int Run(Job* job) {
    png_structp png = job->p->png;
    png_infop info = job->p->info;
    if (setjmp(png_jmpbuf(png)))
        return IDP_ERR_FAILED;
    png_read_info(png, info);
    const int w = job->header->width, h = job->header->height;
    if (int(png_get_image_width(png, info)) != w || int(png_get_image_height(png, info)) != h)
        return IDP_ERR_FAILED;
    const int type = png_get_color_type(png, info);
    const int depth = png_get_bit_depth(png, info);
    const bool palette = type == PNG_COLOR_TYPE_PALETTE;
    if (palette) {
        ReadPalette(png, info, job->palette);
        png_set_packing(png);
    } else {
        if (type == PNG_COLOR_TYPE_GRAY && depth < 8)
            png_set_expand_gray_1_2_4_to_8(png);
        if (png_get_valid(png, info, PNG_INFO_tRNS) != 0)
            png_set_tRNS_to_alpha(png);
        if (depth == 16)
            png_set_scale_16(png);
        if ((type & PNG_COLOR_MASK_COLOR) != 0)
            png_set_bgr(png);
    }
    const int passes = png_set_interlace_handling(png);
    png_read_update_info(png, info);
    const int channels = png_get_channels(png, info);
    const std::size_t rowBytes = png_get_rowbytes(png, info);
    if (rowBytes < std::size_t(w) * std::size_t(channels) || (palette && channels != 1))
        return IDP_ERR_FAILED;

    int outWidth, outHeight;
    photo::ReducedSize(w, h, job->wantedWidth, job->wantedHeight, &outWidth, &outHeight);
    if (!job->bitmap->Create(outWidth, outHeight, job->header->grey) ||
        !job->reducer->Start(job->bitmap, w, h, false))
        return IDP_ERR_FAILED;
    job->out->resize(std::size_t(w) * std::size_t(job->bitmap->Channels()));
    std::uint8_t* out = job->out->data();
    if (passes > 1) {
        if (std::int64_t(w) * h > kMaxInterlacedPixels)
            return IDP_ERR_FAILED;
        job->rows->resize(rowBytes * std::size_t(h));
        for (int pass = 0; pass < passes; ++pass) {
            for (int y = 0; y < h; ++y)
                png_read_row(png, job->rows->data() + rowBytes * std::size_t(y), nullptr);
        }
        for (int y = 0; y < h; ++y) {
            if (!Convert(*job, job->rows->data() + rowBytes * std::size_t(y), channels, palette,
                         out))
                return IDP_ERR_FAILED;
            job->reducer->Put(out);
        }
    } else {
        job->rows->resize(rowBytes);
        std::uint8_t* row = job->rows->data();
        for (int y = 0; y < h; ++y) {
            png_read_row(png, row, nullptr);
            if (!Convert(*job, row, channels, palette, out))
                return IDP_ERR_FAILED;
            job->reducer->Put(out);
        }
    }
    // The chunks after the image data are not read: the last image data
    // chunk's checksum was tested with the last row, and a photo whose end
    // chunk is missing still has all its pixels.
    return IDP_OK;
}

int Decode(Input& in, const photo::Header& header, int wantedWidth, int wantedHeight,
           HGLOBAL* result) {
    if (!HasSignature(in))
        return IDP_ERR_FAILED;
    Png p(&in);
    if (!p.Ok())
        return IDP_ERR_FAILED;
    photo::Bitmap bitmap;
    photo::RowReducer reducer;
    Palette palette;
    std::vector<std::uint8_t> rows, out;
    Job job{&p, &header, wantedWidth, wantedHeight, &bitmap, &reducer, &palette, &rows, &out};
    const int code = Run(&job);
    if (code != IDP_OK)
        return code;
    *result = bitmap.Release();
    return IDP_OK;
}

}  // namespace

const photo::Codec kCodec = {kFormatCode, "PNG Image", ReadHeader, Decode};

}  // namespace pngcodec
