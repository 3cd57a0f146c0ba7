// Photo decoder benchmark: JPEG.ZPL and PNG.ZPL, loaded with dlopen and
// driven through IDP_OpenImage / IDP_PageDecode / IDP_CloseImage as a host
// does, next to the bare library decoding the same file into memory in the
// same run:
//   - a 6000 × 4000 JPEG wanted at 600 × 400 (the module decodes at 1/8)
//     against libjpeg-turbo at scale 1/8;
//   - the same JPEG wanted at 1500 × 1000 (1/4) against libjpeg-turbo at 1/4;
//   - a 3000 × 2000 colour PNG at full size against libpng.
// The page decoder reaches a module through its plug-in manager, whose call
// wrapper adds one indirect call (and a usable check) per entry point: noise
// next to a decode.
//
//   cv_photo_bench [--runs N]
// clang-format off
#include <cstdio>  // jpeglib.h needs FILE and size_t first
#include <jpeglib.h>
// clang-format on
#include <dlfcn.h>
#include <png.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "decoder/idp_records.h"

namespace {

using Clock = std::chrono::steady_clock;
using Bytes = std::vector<std::uint8_t>;

// Sorts a copy; an even count averages the two middle samples.
double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    const std::size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// A photograph-like picture: smooth light over the frame with fine grain.
Bytes MakePhoto(int width, int height) {
    Bytes rgb(std::size_t(width) * std::size_t(height) * 3);
    std::mt19937 random(7);
    std::uniform_int_distribution<int> grain(-12, 12);
    std::size_t i = 0;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const double u = double(x) / width, v = double(y) / height;
            const int base[3] = {int(60 + 150 * u), int(90 + 120 * v * (1 - u)),
                                 int(200 - 140 * v)};
            for (int c = 0; c < 3; ++c)
                rgb[i++] = std::uint8_t(std::clamp(base[c] + grain(random), 0, 255));
        }
    }
    return rgb;
}

// The standard error manager ends the process on a fatal error, so no recovery path is needed.
// jpeg_mem_dest lets the library grow its own buffer, which is copied out and released with free.
Bytes EncodeJpeg(const Bytes& rgb, int width, int height) {
    jpeg_compress_struct c{};
    jpeg_error_mgr err{};
    c.err = jpeg_std_error(&err);
    jpeg_create_compress(&c);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&c, &buffer, &size);
    c.image_width = JDIMENSION(width);
    c.image_height = JDIMENSION(height);
    c.input_components = 3;
    c.in_color_space = JCS_RGB;
    jpeg_set_defaults(&c);
    // Quality 90; TRUE forces baseline quantisation tables.
    jpeg_set_quality(&c, 90, TRUE);
    jpeg_start_compress(&c, TRUE);
    while (c.next_scanline < c.image_height) {
        // JSAMPROW is non-const, but compression only reads the row; row n starts n * width * 3
        // bytes in.
        JSAMPROW row = const_cast<JSAMPROW>(&rgb[std::size_t(c.next_scanline) * width * 3]);
        jpeg_write_scanlines(&c, &row, 1);
    }
    jpeg_finish_compress(&c);
    jpeg_destroy_compress(&c);
    Bytes out(buffer, buffer + size);
    std::free(buffer);
    return out;
}

// libpng's write callback: each chunk is appended to the Bytes set as the I/O pointer.
void AppendBytes(png_structp png, png_bytep data, png_size_t length) {
    auto* out = static_cast<Bytes*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + length);
}
// Nothing to flush when writing to memory.
void NoFlush(png_structp) {}

Bytes EncodePng(const Bytes& rgb, int width, int height) {
    Bytes out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    // libpng jumps back here on any error after this point; the process then exits.
    if (setjmp(png_jmpbuf(png))) {
        std::fprintf(stderr, "cannot write the PNG\n");
        std::exit(1);
    }
    png_set_write_fn(png, &out, AppendBytes, NoFlush);
    // Eight-bit RGB without interlacing, so one png_write_row per image row suffices.
    png_set_IHDR(png, info, png_uint_32(width), png_uint_32(height), 8, PNG_COLOR_TYPE_RGB,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = 0; y < height; ++y)
        png_write_row(png, &rgb[std::size_t(y) * width * 3]);
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return out;
}

// libjpeg-turbo at scale/8 into one buffer of RGB rows.
void BareJpeg(const Bytes& jpeg, int scale) {
    jpeg_decompress_struct d{};
    jpeg_error_mgr err{};
    d.err = jpeg_std_error(&err);
    jpeg_create_decompress(&d);
    jpeg_mem_src(&d, jpeg.data(), jpeg.size());
    jpeg_read_header(&d, TRUE);
    d.scale_num = unsigned(scale);
    d.scale_denom = 8;
    jpeg_start_decompress(&d);
    const std::size_t stride = std::size_t(d.output_width) * d.output_components;
    auto* pixels = static_cast<std::uint8_t*>(std::malloc(stride * d.output_height));
    while (d.output_scanline < d.output_height) {
        JSAMPROW row = pixels + stride * d.output_scanline;
        jpeg_read_scanlines(&d, &row, 1);
    }
    jpeg_finish_decompress(&d);
    jpeg_destroy_decompress(&d);
    // The decoded pixels are discarded; only the work of producing them is timed.
    std::free(pixels);
}

// A read cursor over an in-memory PNG.
struct PngReader {
    const Bytes* bytes;
    std::size_t at;
};
// libpng's read callback: copies the next length bytes and advances the cursor.
void ReadBytes(png_structp png, png_bytep out, png_size_t length) {
    auto* r = static_cast<PngReader*>(png_get_io_ptr(png));
    std::memcpy(out, r->bytes->data() + r->at, length);
    r->at += length;
}

// libpng into one buffer of RGB rows.
void BarePng(const Bytes& bytes) {
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    PngReader reader{&bytes, 0};
    png_set_read_fn(png, &reader, ReadBytes);
    png_read_info(png, info);
    png_read_update_info(png, info);
    const std::size_t stride = png_get_rowbytes(png, info);
    const png_uint_32 height = png_get_image_height(png, info);
    auto* pixels = static_cast<std::uint8_t*>(std::malloc(stride * height));
    for (png_uint_32 y = 0; y < height; ++y)
        png_read_row(png, pixels + stride * y, nullptr);
    png_read_end(png, nullptr);
    png_destroy_read_struct(&png, &info, nullptr);
    std::free(pixels);
}

struct Module {
    void* handle = nullptr;
    IDP_OpenImageFn open = nullptr;
    IDP_PageDecodeFn decode = nullptr;
    IDP_CloseImageFn close = nullptr;

    explicit Module(const std::string& path) {
        // RTLD_NOW resolves every symbol at load, so a broken module fails here rather than during
        // timing; RTLD_LOCAL keeps the two modules' symbols apart.
        handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (handle == nullptr) {
            std::fprintf(stderr, "cannot load %s: %s\n", path.c_str(), dlerror());
            std::exit(1);
        }
        auto init = reinterpret_cast<IDP_InitFn>(dlsym(handle, "IDP_Init"));
        open = reinterpret_cast<IDP_OpenImageFn>(dlsym(handle, "IDP_OpenImage"));
        decode = reinterpret_cast<IDP_PageDecodeFn>(dlsym(handle, "IDP_PageDecode"));
        close = reinterpret_cast<IDP_CloseImageFn>(dlsym(handle, "IDP_CloseImage"));
        IDP_InitInfo info{};
        // Construction either yields all three entry points with a successful IDP_Init, or ends
        // the process.
        if (init == nullptr || open == nullptr || decode == nullptr || close == nullptr ||
            init(&info) != IDP_OK) {
            std::fprintf(stderr, "%s is not a photo decoder\n", path.c_str());
            std::exit(1);
        }
    }

    // Open, decode for the wanted size, close, free the bitmap.
    void Decode(const Bytes& bytes, int width, int height) const {
        IDP_OpenParams params{};
        // The photo is handed over in memory; the path is only a name.
        params.path = "photo";
        params.contents = bytes.data();
        params.contentsSize = int32_t(bytes.size());
        void* image = nullptr;
        if (open(&params, &image) != IDP_OK) {
            std::fprintf(stderr, "the module refused the photo\n");
            std::exit(1);
        }
        IDP_DecodeParams decodeParams{};
        decodeParams.width = width;
        decodeParams.height = height;
        decodeParams.reserved32 = 1;
        IDP_DecodeResult result{};
        if (decode(image, &decodeParams, &result) != IDP_OK) {
            std::fprintf(stderr, "the module failed to decode\n");
            std::exit(1);
        }
        close(image);
        // The bitmap is freed by the caller after the image is closed.
        GlobalFree(result.bitmap);
    }
};

// Runs both, alternating, and prints the medians and their ratio.
bool Compare(const char* what, int runs, const std::function<void()>& ours,
             const std::function<void()>& bare, double limit) {
    // One untimed call each before measuring.
    ours();
    bare();
    std::vector<double> a, b;
    auto time = [](const std::function<void()>& work) {
        const auto start = Clock::now();
        work();
        return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    };
    // Alternating which goes first, so that neither always finds the caches
    // the way the other left them.
    for (int i = 0; i < runs; ++i) {
        // Even runs time the module first, odd runs the bare library first.
        if (i % 2 == 0) {
            a.push_back(time(ours));
            b.push_back(time(bare));
        } else {
            b.push_back(time(bare));
            a.push_back(time(ours));
        }
    }
    // Ratio is module over bare: 11 ms against 10 ms gives 1.1, which still passes a limit of 1.1.
    const double ma = Median(a), mb = Median(b), ratio = ma / mb;
    std::printf("%-52s module %8.2f ms   bare %8.2f ms   ratio %.3f (limit %.2f) %s\n", what, ma,
                mb, ratio, limit, ratio <= limit ? "ok" : "OVER");
    return ratio <= limit;
}

}  // namespace

int main(int argc, char** argv) {
    int runs = 15;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--runs") == 0 && i + 1 < argc)
            runs = std::max(1, std::atoi(argv[++i]));
    }
    const std::string folder = CV_PLUGIN_DIR;
    const Module jpegModule(folder + "/JPEG.ZPL");
    const Module pngModule(folder + "/PNG.ZPL");

    std::printf(
        "Photo decoders (median of %d runs; through IDP_PageDecode on the module,\n"
        "the plug-in manager's wrapper adds one indirect call per entry point)\n",
        runs);
    // Both test files are generated and encoded once, outside every timing.
    const Bytes photo = MakePhoto(6000, 4000);
    const Bytes jpeg = EncodeJpeg(photo, 6000, 4000);
    const Bytes pngPhoto = MakePhoto(3000, 2000);
    const Bytes png = EncodePng(pngPhoto, 3000, 2000);
    std::printf("JPEG 6000 x 4000: %zu bytes; PNG 3000 x 2000: %zu bytes\n", jpeg.size(),
                png.size());

    bool ok = true;
    ok &= Compare(
        "JPEG.ZPL 6000x4000 wanted 600x400 vs libjpeg 1/8", runs,
        [&] { jpegModule.Decode(jpeg, 600, 400); }, [&] { BareJpeg(jpeg, 1); }, 1.1);
    ok &= Compare(
        "JPEG.ZPL 6000x4000 wanted 1500x1000 vs libjpeg 1/4", runs,
        [&] { jpegModule.Decode(jpeg, 1500, 1000); }, [&] { BareJpeg(jpeg, 2); }, 1.1);
    // The PNG comparison uses a third of the runs, at least three: 15 gives 5. Passing 0 × 0 asks
    // the module for full size.
    ok &= Compare(
        "PNG.ZPL 3000x2000 full size vs libpng", std::max(3, runs / 3),
        [&] { pngModule.Decode(png, 0, 0); }, [&] { BarePng(png); }, 1.1);
    // `&=` does not short-circuit, so every comparison runs and prints; any one over its limit
    // makes the exit status 1.
    return ok ? 0 : 1;
}
