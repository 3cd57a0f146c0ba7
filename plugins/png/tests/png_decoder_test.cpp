// PNG.ZPL through its IDP_ entry points: every colour type and depth,
// interlaced or not, with transparency composited on white, against the
// samples the files were written from; reduction while decoding; a table of
// damaged files.
#include <png.h>

#include <cmath>
#include <cstdlib>
#include <fstream>

#include "plugins/common/testing/photo_module.h"

namespace {

using phototest::Bytes;
using phototest::Damaged;
using phototest::Delivery;
using phototest::PhotoModule;
using phototest::Picture;

// What a test PNG is made of: samples at the file's depth, per pixel and
// channel (channels as the colour type has them), and for palettes the
// colours and their opacities.
struct PngSpec {
    // Width and height in pixels.
    int width = 0;
    int height = 0;
    int type = PNG_COLOR_TYPE_RGB;
    // Bits per sample. The fixtures use 1, 2, 4, 8 or 16.
    int depth = 8;
    bool interlaced = false;
    // When not empty, it is written as the PLTE chunk.
    std::vector<png_color> palette;
    // Opacities for the first palette entries only. Expected treats every entry past its size as
    // opaque.
    std::vector<std::uint8_t> paletteAlpha;
    bool transparentKey = false;  // a tRNS key colour for grey and colour photos
    // The zlib level handed to png_set_compression_level.
    int compression = 6;
};

// The default case covers PNG_COLOR_TYPE_RGB_ALPHA, which has 4 channels.
int Channels(int type) {
    switch (type) {
        case PNG_COLOR_TYPE_GRAY:
        case PNG_COLOR_TYPE_PALETTE:
            return 1;
        case PNG_COLOR_TYPE_GRAY_ALPHA:
            return 2;
        case PNG_COLOR_TYPE_RGB:
            return 3;
        default:
            return 4;
    }
}

// The sample of channel c at (x, y). Alpha samples of 16-bit photos are
// multiples of 257, so that they are exact at 8 bits.
unsigned Sample(const PngSpec& s, int x, int y, int c) {
    // A hash of the coordinates and channel, computed in unsigned arithmetic that wraps mod 2^32.
    // For example, (1, 0, 0) gives 2654435761 >> 9 = 5184444, whose low byte is 188.
    const unsigned mix = unsigned(x * 2654435761u + y * 40503u + c * 977u) >> 9;
    // Palette indices cycle through the palette, so they are always in range. With 40 colours,
    // pixel (2, 1) takes index 5.
    if (s.type == PNG_COLOR_TYPE_PALETTE)
        return (unsigned(x) + unsigned(y) * 3) % s.palette.size();
    // True only for the last channel of a type that carries alpha.
    const bool alpha = (s.type & PNG_COLOR_MASK_ALPHA) != 0 && c == Channels(s.type) - 1;
    // With v = mix & 255, To8 turns v * 257 back into exactly v, because (v * 65535 + 32767) /
    // 65535 = v.
    if (alpha && s.depth == 16)
        return (mix & 255) * 257;
    // Keeps the low depth bits: the 8-bit sample at (1, 0, 0) is 188, and the 1-bit sample there
    // is 0.
    return mix & ((1u << s.depth) - 1);
}

// The key colour of a tRNS chunk: the sample values of pixel (1, 0).
unsigned Key(const PngSpec& s, int c) {
    // Every pixel whose samples equal these becomes transparent, and not only pixel (1, 0).
    // Expected tests each pixel, so those matches are covered.
    return Sample(s, 1, 0, c);
}

// The io pointer is the Bytes given to png_set_write_fn, and each block libpng writes is appended
// to it.
void WriteToVector(png_structp png, png_bytep data, png_size_t length) {
    auto* out = static_cast<Bytes*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + length);
}
// A no-op, because the output is already in memory.
void Flush(png_structp) {}

Bytes WritePng(const PngSpec& s) {
    Bytes out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    // libpng longjmps here on any write error. The write state is freed, the test is marked
    // failed, and an empty file is returned.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        ADD_FAILURE() << "cannot write the PNG";
        return {};
    }
    png_set_write_fn(png, &out, WriteToVector, Flush);
    png_set_compression_level(png, s.compression);
    png_set_IHDR(png, info, png_uint_32(s.width), png_uint_32(s.height), s.depth, s.type,
                 s.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    // PLTE is written only for palette specs, and tRNS with opacities only when some are given.
    if (!s.palette.empty())
        png_set_PLTE(png, info, s.palette.data(), int(s.palette.size()));
    if (!s.paletteAlpha.empty())
        png_set_tRNS(png, info, s.paletteAlpha.data(), int(s.paletteAlpha.size()), nullptr);
    if (s.transparentKey) {
        // Zero-initialised, so the fields the colour type does not use stay 0.
        png_color_16 key{};
        if (s.type == PNG_COLOR_TYPE_GRAY) {
            key.gray = png_uint_16(Key(s, 0));
        } else {
            key.red = png_uint_16(Key(s, 0));
            key.green = png_uint_16(Key(s, 1));
            key.blue = png_uint_16(Key(s, 2));
        }
        // tRNS with a key colour and no palette opacities.
        png_set_tRNS(png, info, nullptr, 0, &key);
    }
    png_write_info(png, info);
    const int channels = Channels(s.type);
    // Rows are rounded up to whole bytes. Width 13 in 1-bit grey needs (13 + 7) / 8 = 2 bytes, and
    // 16-bit RGB needs 13 * 3 * 16 / 8 = 78.
    const std::size_t rowBytes = (std::size_t(s.width) * channels * s.depth + 7) / 8;
    // Rows start zeroed because samples narrower than a byte are ORed in.
    std::vector<Bytes> rows(std::size_t(s.height), Bytes(rowBytes, 0));
    for (int y = 0; y < s.height; ++y) {
        Bytes& row = rows[std::size_t(y)];
        for (int x = 0; x < s.width; ++x) {
            for (int c = 0; c < channels; ++c) {
                const unsigned v = Sample(s, x, y, c);
                const std::size_t i = std::size_t(x) * channels + c;
                // 16-bit samples are stored high byte first, as PNG requires.
                if (s.depth == 16) {
                    row[2 * i] = std::uint8_t(v >> 8);
                    row[2 * i + 1] = std::uint8_t(v);
                } else if (s.depth == 8) {
                    row[i] = std::uint8_t(v);
                } else {
                    // Packs samples from the most significant bit down. At depth 2, sample index 5
                    // starts at bit 10, so it goes into byte 1 shifted left by 8 - 2 - 2 = 4.
                    const std::size_t bit = i * std::size_t(s.depth);
                    row[bit / 8] |= std::uint8_t(v << (8 - s.depth - bit % 8));
                }
            }
        }
    }
    std::vector<png_bytep> pointers;
    for (Bytes& row : rows)
        pointers.push_back(row.data());
    // png_write_image runs the Adam7 passes itself for interlaced specs, which is why all rows are
    // built first.
    png_write_image(png, pointers.data());
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return out;
}

// 16-bit values are rounded to the nearest 8-bit value, so 32768 gives 128. Lower depths scale
// exactly because 255 is a multiple of 2^depth - 1: at 2 bits, value 2 gives 170.
int To8(unsigned v, int depth) {
    if (depth == 16)
        return int((v * 255 + 32767) / 65535);
    return int(v * 255 / ((1u << depth) - 1));
}

// Composites onto white as value * a / 255 + (255 - a), rounded. Black at alpha 128 gives 127, and
// alpha 0 gives 255 whatever the value.
int OnWhite(double value, double alpha) {
    return int(std::lround(value * alpha / 255 + 255 - alpha));
}

// The picture a spec should decode to, composited on white.
Picture Expected(const PngSpec& s) {
    // Grey types are grey. A palette photo counts as grey only when every entry has red = green =
    // blue.
    std::vector<std::uint8_t> rgb;
    bool grey = (s.type & PNG_COLOR_MASK_COLOR) == 0;
    if (s.type == PNG_COLOR_TYPE_PALETTE) {
        grey = true;
        for (const png_color& c : s.palette)
            grey = grey && c.red == c.green && c.green == c.blue;
    }
    const int channels = Channels(s.type);
    for (int y = 0; y < s.height; ++y) {
        for (int x = 0; x < s.width; ++x) {
            int r, g, b;
            double alpha = 255;
            if (s.type == PNG_COLOR_TYPE_PALETTE) {
                const unsigned i = Sample(s, x, y, 0);
                r = s.palette[i].red, g = s.palette[i].green, b = s.palette[i].blue;
                // Entries at or past paletteAlpha.size() keep alpha 255.
                if (i < s.paletteAlpha.size())
                    alpha = s.paletteAlpha[i];
            } else {
                // Counts the colour channels and leaves out alpha.
                const int colour = (s.type & PNG_COLOR_MASK_COLOR) != 0 ? 3 : 1;
                int v[3];
                bool key = s.transparentKey;
                for (int c = 0; c < colour; ++c) {
                    v[c] = To8(Sample(s, x, y, c), s.depth);
                    // The key is compared on the raw samples at the file's depth, and every colour
                    // channel must match.
                    key = key && Sample(s, x, y, c) == Key(s, c);
                }
                if (colour == 1)
                    v[1] = v[2] = v[0];
                r = v[0], g = v[1], b = v[2];
                if ((s.type & PNG_COLOR_MASK_ALPHA) != 0)
                    alpha = To8(Sample(s, x, y, channels - 1), s.depth);
                if (key)
                    alpha = 0;
            }
            rgb.push_back(std::uint8_t(OnWhite(r, alpha)));
            rgb.push_back(std::uint8_t(OnWhite(g, alpha)));
            rgb.push_back(std::uint8_t(OnWhite(b, alpha)));
        }
    }
    return phototest::MakePicture(s.width, s.height, rgb, grey);
}

// png_byte wraps each component mod 256. For i = 39, the entry is (168, 4, 209).
std::vector<png_color> Colours(int n) {
    std::vector<png_color> p;
    for (int i = 0; i < n; ++i)
        p.push_back({png_byte(i * 37 + 5), png_byte(255 - i * 13), png_byte(i * 71)});
    return p;
}
// Greys spread evenly from 0 to 255, so 16 entries step by 17. n must be at least 2, because the
// code divides by n - 1.
std::vector<png_color> Greys(int n) {
    std::vector<png_color> p;
    for (int i = 0; i < n; ++i) {
        const auto v = png_byte(i * 255 / (n - 1));
        p.push_back({v, v, v});
    }
    return p;
}

struct Fixture {
    std::string name;
    PngSpec spec;
};

// Each add call makes two fixtures, plain and interlaced, with the same adjustments. The 21 calls
// give 42 fixtures.
std::vector<Fixture> Fixtures() {
    std::vector<Fixture> f;
    auto add = [&](std::string name, int type, int depth, auto&& adjust) {
        PngSpec s;
        // At 13 pixels wide, 1-, 2- and 4-bit rows end in a partly used byte.
        s.width = 13, s.height = 11, s.type = type, s.depth = depth;
        adjust(s);
        f.push_back({name, s});
        // The interlaced copy is made after adjust, so both copies share the palette and key
        // settings.
        s.interlaced = true;
        f.push_back({name + ", interlaced", s});
    };
    auto none = [](PngSpec&) {};
    for (int depth : {1, 2, 4, 8, 16})
        add("grey " + std::to_string(depth) + "-bit", PNG_COLOR_TYPE_GRAY, depth, none);
    for (int depth : {8, 16}) {
        const std::string d = std::to_string(depth) + "-bit";
        add("grey " + d + " with a transparent key", PNG_COLOR_TYPE_GRAY, depth,
            [](PngSpec& s) { s.transparentKey = true; });
        add("grey and alpha " + d, PNG_COLOR_TYPE_GRAY_ALPHA, depth, none);
        add("colour " + d, PNG_COLOR_TYPE_RGB, depth, none);
        add("colour " + d + " with a transparent key", PNG_COLOR_TYPE_RGB, depth,
            [](PngSpec& s) { s.transparentKey = true; });
        add("colour and alpha " + d, PNG_COLOR_TYPE_RGB_ALPHA, depth, none);
    }
    for (int depth : {1, 2, 4, 8}) {
        // Gives 2, 4, 16 and 200 colours for depths 1, 2, 4 and 8. The 8-bit palette stops short
        // of 256 entries.
        const int n = std::min(1 << depth, 200);
        add("palette " + std::to_string(depth) + "-bit", PNG_COLOR_TYPE_PALETTE, depth,
            [n](PngSpec& s) { s.palette = Colours(n); });
    }
    add("palette of greys", PNG_COLOR_TYPE_PALETTE, 4, [](PngSpec& s) { s.palette = Greys(16); });
    // 40 colours. The first 30 have opacities 0, 8, …, 232, and the last 10 are opaque.
    add("palette with opacities", PNG_COLOR_TYPE_PALETTE, 8, [](PngSpec& s) {
        s.palette = Colours(40);
        for (int i = 0; i < 30; ++i)
            s.paletteAlpha.push_back(std::uint8_t(i * 8));
    });
    return f;
}

// One module serves the whole suite. Each test first asserts that it loaded.
class PngDecoder : public ::testing::Test {
  protected:
    static void SetUpTestSuite() { module_ = new PhotoModule(CV_PHOTO_MODULE); }
    static void TearDownTestSuite() {
        delete module_;
        module_ = nullptr;
    }
    void SetUp() override { ASSERT_TRUE(module_->Loaded()); }
    static PhotoModule* module_;
};
PhotoModule* PngDecoder::module_ = nullptr;

TEST_F(PngDecoder, PlugInInformation) {
    // The same value as pngcodec::kFormatCode.
    phototest::ExpectPlugInInfo(*module_, 0x00474E50, "PNG", {"PNG"});
}

TEST_F(PngDecoder, EveryColourTypeAndDepthDecodesToItsPixels) {
    for (const Fixture& f : Fixtures()) {
        SCOPED_TRACE(f.name);
        const Bytes png = WritePng(f.spec);
        const Picture expected = Expected(f.spec);
        // Both deliveries of the same bytes must decode to the expected picture within 1 per
        // channel, which allows for rounding while compositing.
        for (Delivery delivery : {Delivery::kAllAtOnce, Delivery::kReadMore}) {
            const Picture p = module_->Decode(png, 0, 0, delivery);
            ASSERT_EQ(p.code, IDP_OK);
            EXPECT_EQ(p.grey, expected.grey);
            EXPECT_LE(phototest::MaxDifference(p, expected), 1);
        }
    }
}

// A colour PNG of the spec's samples with an sRGB chunk (and its gamma),
// or with a gamma of 1.0.
Bytes WriteTagged(const PngSpec& s, bool srgb) {
    // Writes a 9 × 7, 8-bit RGB file, unlaced. Its samples equal those WritePng writes for a
    // default 9 × 7 spec.
    Bytes tagged;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return {};
    }
    png_set_write_fn(png, &tagged, WriteToVector, Flush);
    png_set_IHDR(png, info, 9, 7, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    // png_set_sRGB_gAMA_and_cHRM adds an sRGB chunk together with matching gAMA and cHRM chunks.
    if (srgb)
        png_set_sRGB_gAMA_and_cHRM(png, info, PNG_sRGB_INTENT_PERCEPTUAL);
    else
        png_set_gAMA(png, info, 1.0);  // linear samples
    png_write_info(png, info);
    for (int y = 0; y < 7; ++y) {
        Bytes row;
        for (int x = 0; x < 9; ++x)
            for (int c = 0; c < 3; ++c)
                row.push_back(std::uint8_t(Sample(s, x, y, c)));
        png_write_row(png, row.data());
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return tagged;
}

// Gamma and colour-space chunks change nothing: the samples are used as
// stored.
TEST_F(PngDecoder, GammaAndSrgbChunksAreIgnored) {
    // The default spec is 8-bit RGB. 9 × 7 matches WriteTagged's fixed header, so the pixels must
    // agree exactly.
    PngSpec s;
    s.width = 9, s.height = 7;
    const Picture plain = module_->Decode(WritePng(s));
    ASSERT_EQ(plain.code, IDP_OK);
    for (bool srgb : {false, true}) {
        const Picture p = module_->Decode(WriteTagged(s, srgb));
        ASSERT_EQ(p.code, IDP_OK);
        EXPECT_EQ(phototest::MaxDifference(p, plain), 0) << (srgb ? "sRGB" : "gamma 1.0");
    }
}

// 60 × 40 reduced to 20 × 10 means each output pixel averages a block of 3 × 4 = 12 pixels. (sum +
// 6) / 12 rounds that average to the nearest value.
TEST_F(PngDecoder, WantedSizeReducesByAreaAveraging) {
    PngSpec s;
    s.width = 60, s.height = 40, s.type = PNG_COLOR_TYPE_RGB_ALPHA, s.depth = 16;
    // Kept unlaced for the enlargement check at the end. Expected does not depend on interlacing,
    // so full serves both passes.
    const Bytes png = WritePng(s);
    const Picture full = Expected(s);
    for (bool interlaced : {false, true}) {
        s.interlaced = interlaced;
        const Picture p = module_->Decode(WritePng(s), 20, 10);
        ASSERT_EQ(p.code, IDP_OK);
        ASSERT_EQ(p.width, 20);
        ASSERT_EQ(p.height, 10);
        int most = 0;
        for (int y = 0; y < 10; ++y) {
            for (int x = 0; x < 20; ++x) {
                for (int c = 0; c < 3; ++c) {
                    int sum = 0;
                    for (int dy = 0; dy < 4; ++dy)
                        for (int dx = 0; dx < 3; ++dx)
                            sum += full.At(3 * x + dx, 4 * y + dy)[c];
                    most = std::max(most, std::abs(p.At(x, y)[c] - (sum + 6) / 12));
                }
            }
        }
        EXPECT_LE(most, 1) << (interlaced ? "interlaced" : "not interlaced");
    }
    // A wanted size larger than the photo leaves it at 60 × 40.
    const Picture bigger = module_->Decode(png, 600, 400);
    EXPECT_EQ(bigger.width, 60);
    EXPECT_EQ(bigger.height, 40);
}

// A grey photo of 30 000 × 30 000 pixels decodes for a wanted size in
// bounded memory; without a wanted size it is refused as larger than the
// pixel cap.
TEST_F(PngDecoder, HugePhotoDecodesIntoWantedSizeInBoundedMemory) {
    PngSpec s;
    s.width = 30000, s.height = 30000, s.type = PNG_COLOR_TYPE_GRAY, s.depth = 1;
    s.compression = 1;
    Bytes png;
    {
        // Written row by row. WritePng would hold all 30000 rows of 3750 bytes, about 112 MB, in
        // memory.
        png_structp w = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
        png_infop info = png_create_info_struct(w);
        // If libpng fails, its longjmp returns here with a nonzero value, and the assertion ends
        // the test.
        ASSERT_EQ(setjmp(png_jmpbuf(w)), 0);
        png_set_write_fn(w, &png, WriteToVector, Flush);
        png_set_compression_level(w, 1);
        png_set_IHDR(w, info, 30000, 30000, 1, PNG_COLOR_TYPE_GRAY, PNG_INTERLACE_NONE,
                     PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
        png_write_info(w, info);
        // White in the left half, black in the right.
        Bytes row(3750, 0);
        std::fill(row.begin(), row.begin() + 1875, 0xFF);
        for (int y = 0; y < 30000; ++y)
            png_write_row(w, row.data());
        png_write_end(w, nullptr);
        png_destroy_write_struct(&w, &info);
    }
    // Without a wanted size, the decode must fail.
    EXPECT_NE(module_->Decode(png).code, IDP_OK);
    Picture p;
    // The bound below is 64 × 1024 KB. One byte per pixel for the whole photo would be 900 000 000
    // bytes.
    const long growth = phototest::PeakGrowthKB([&] { p = module_->Decode(png, 200, 200); });
    ASSERT_EQ(p.code, IDP_OK);
    EXPECT_EQ(p.width, 200);
    EXPECT_EQ(p.height, 200);
    EXPECT_TRUE(p.grey);
    // Opposite corners lie wholly in the white half and the black half.
    EXPECT_EQ(p.At(0, 0)[0], 255);
    EXPECT_EQ(p.At(199, 199)[0], 0);
    EXPECT_LT(growth, 64 * 1024) << "kilobytes more at the peak";
}

// The bitwise CRC-32 with the reflected polynomial 0xEDB88320, as PNG chunks use it, computed
// without a table.
std::uint32_t Crc(const std::uint8_t* p, std::size_t n) {
    std::uint32_t c = 0xFFFFFFFFu;
    for (std::size_t i = 0; i < n; ++i) {
        c ^= p[i];
        for (int k = 0; k < 8; ++k)
            c = (c & 1) != 0 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
    }
    return c ^ 0xFFFFFFFFu;
}

// PNG stores lengths and checksums big-endian.
std::uint32_t Get32(const Bytes& b, std::size_t at) {
    return (std::uint32_t(b[at]) << 24) | (std::uint32_t(b[at + 1]) << 16) |
           (std::uint32_t(b[at + 2]) << 8) | b[at + 3];
}
void Set32(Bytes& b, std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i)
        b[at + std::size_t(i)] = std::uint8_t(v >> (24 - 8 * i));
}

// The offset of the first chunk of the type, or 0.
std::size_t FindChunk(const Bytes& b, const char* type) {
    // Chunks start after the 8-byte signature. Each chunk is a 4-byte length, a 4-byte type, its
    // data and a 4-byte CRC, so the next one starts 12 + length bytes later. Offset 0 can never be
    // a chunk, which makes it safe as the miss value.
    for (std::size_t at = 8; at + 12 <= b.size(); at += 12 + Get32(b, at)) {
        if (std::memcmp(&b[at + 4], type, 4) == 0)
            return at;
    }
    return 0;
}

// Sets a chunk's checksum right after its contents were changed.
void FixCrc(Bytes& b, std::size_t chunk) {
    const std::uint32_t length = Get32(b, chunk);
    // The CRC covers the type and the data but not the length, and it sits right after the data.
    Set32(b, chunk + 8 + length, Crc(&b[chunk + 4], 4 + length));
}

std::vector<Damaged> DamagedPngs() {
    std::vector<Damaged> cases;
    PngSpec s;
    s.width = 40, s.height = 30;
    // The base file is 40 × 30, 8-bit RGB.
    const Bytes good = WritePng(s);
    for (Damaged& d : phototest::Truncations(good, "colour"))
        cases.push_back(std::move(d));
    const std::size_t ihdr = FindChunk(good, "IHDR");
    const std::size_t idat = FindChunk(good, "IDAT");
    // Offsets are counted within the IHDR data: width 0, height 4, depth 8, colour type 9,
    // compression 10, interlace 12. The CRC is refreshed, so only the field's value is wrong.
    auto ihdrField = [&](const char* name, std::size_t offset, std::uint32_t value, int bytes) {
        Bytes b = good;
        if (bytes == 4)
            Set32(b, ihdr + 8 + offset, value);
        else
            b[ihdr + 8 + offset] = std::uint8_t(value);
        FixCrc(b, ihdr);
        cases.push_back({name, b});
    };
    ihdrField("zero width", 0, 0, 4);
    ihdrField("zero height", 4, 0, 4);
    ihdrField("huge announced size", 0, 100000, 4);
    ihdrField("huge announced size, both ways", 4, 0x7FFFFFFF, 4);
    ihdrField("bit depth 3", 8, 3, 1);
    ihdrField("colour type 5", 9, 5, 1);
    ihdrField("unknown compression", 10, 1, 1);
    ihdrField("unknown interlacing", 12, 2, 1);
    Bytes magic = good;
    magic[1] = 'Q';
    cases.push_back({"wrong magic", magic});
    Bytes badHeaderCrc = good;
    // The 13 bytes of IHDR data end at offset 12, so this hits the second byte of the IHDR CRC.
    badHeaderCrc[ihdr + 8 + 12 + 1] ^= 0x55;
    cases.push_back({"bad CRC of the header", badHeaderCrc});
    Bytes badDataCrc = good;
    // The first byte of the IDAT CRC.
    badDataCrc[idat + 8 + Get32(good, idat)] ^= 0x01;
    cases.push_back({"bad CRC of the image data", badDataCrc});
    Bytes badData = good;
    // Flips a byte inside the compressed stream, which also breaks the CRC. The next case repairs
    // the CRC, so only the zlib data is wrong.
    badData[idat + 8 + 20] ^= 0xFF;
    cases.push_back({"changed image data", badData});
    Bytes fixedBadData = badData;
    FixCrc(fixedBadData, idat);
    cases.push_back({"changed image data, CRC right", fixedBadData});
    Bytes longChunk = good;
    // The IDAT length now runs far past the end of the file.
    Set32(longChunk, idat, 0x7FFFFFF0u);
    cases.push_back({"image data longer than the file", longChunk});

    // A palette of two colours with indices up to 39.
    PngSpec pal;
    pal.width = 40, pal.height = 30, pal.type = PNG_COLOR_TYPE_PALETTE, pal.palette = Colours(40);
    Bytes indices = WritePng(pal);
    const std::size_t plte = FindChunk(indices, "PLTE");
    // Keeps the file up to the first two colours (6 bytes) of PLTE and sets the length to 6. It
    // then opens room for the CRC, fills it in, and appends everything after the original PLTE
    // chunk.
    Bytes shortPalette(indices.begin(), indices.begin() + std::ptrdiff_t(plte + 8 + 6));
    Set32(shortPalette, plte, 6);
    shortPalette.resize(shortPalette.size() + 4);
    FixCrc(shortPalette, plte);
    shortPalette.insert(shortPalette.end(),
                        indices.begin() + std::ptrdiff_t(plte + 12 + Get32(indices, plte)),
                        indices.end());
    cases.push_back({"palette indices past the palette", shortPalette});
    // The same file with the PLTE chunk dropped entirely.
    Bytes noPalette(indices.begin(), indices.begin() + std::ptrdiff_t(plte));
    noPalette.insert(noPalette.end(),
                     indices.begin() + std::ptrdiff_t(plte + 12 + Get32(indices, plte)),
                     indices.end());
    cases.push_back({"palette photo without a palette", noPalette});
    return cases;
}

TEST_F(PngDecoder, DamagedFilesAreRefused) {
    phototest::ExpectAllRefused(*module_, DamagedPngs());
}

// A photo that lacks only its end chunk has all its pixels: it decodes.
TEST_F(PngDecoder, MissingEndChunkIsTolerated) {
    PngSpec s;
    s.width = 40, s.height = 30;
    Bytes png = WritePng(s);
    const Picture whole = module_->Decode(png);
    // IEND is the last 12 bytes: a zero length, its type and its CRC.
    ASSERT_EQ(FindChunk(png, "IEND"), png.size() - 12);
    png.resize(png.size() - 12);
    const Picture p = module_->Decode(png);
    ASSERT_EQ(p.code, IDP_OK);
    EXPECT_EQ(phototest::MaxDifference(p, whole), 0);
}

// Interlaced photos are decoded whole before reduction, so above their own
// cap they are refused even with a wanted size.
TEST_F(PngDecoder, InterlacedPhotoAboveItsCapIsRefused) {
    // At 1 bit, WritePng holds about 9 MB of rows for this size.
    PngSpec s;
    s.width = 9000, s.height = 8000, s.type = PNG_COLOR_TYPE_GRAY, s.depth = 1;
    s.interlaced = true;
    s.compression = 1;
    EXPECT_EQ(module_->Decode(WritePng(s), 100, 100).code, IDP_ERR_FAILED);
}

// The damaged files and seeds kept under testdata/.
TEST_F(PngDecoder, TestdataFilesAreAnsweredRightly) {
    phototest::ExpectCorpusAnswers(*module_, CV_TESTDATA_DIR "/fuzz/photo_png");
}

TEST_F(PngDecoder, EightThreadsGiveTheSamePixels) {
    std::vector<Bytes> photos;
    for (const Fixture& f : Fixtures())
        photos.push_back(WritePng(f.spec));
    phototest::ExpectSameOnEightThreads(*module_, photos);
}

// With CV_WRITE_FUZZ_SEEDS set to a folder, writes some fixtures and the
// damaged files there as the fuzz target's seeds.
TEST_F(PngDecoder, WriteFuzzSeedsWhenAsked) {
    const char* dir = std::getenv("CV_WRITE_FUZZ_SEEDS");
    if (dir == nullptr)
        GTEST_SKIP() << "CV_WRITE_FUZZ_SEEDS not set";
    // Lowercases letters and digits and turns everything else into '-', so "grey 1-bit,
    // interlaced" becomes "grey-1-bit--interlaced".
    auto slug = [](std::string s) {
        for (char& c : s)
            c = std::isalnum(static_cast<unsigned char>(c)) ? char(std::tolower(c)) : '-';
        return s;
    };
    auto write = [&](const std::string& name, const Bytes& b) {
        std::ofstream(std::string(dir) + "/" + name, std::ios::binary)
            .write(reinterpret_cast<const char*>(b.data()), std::streamsize(b.size()));
    };
    for (const Fixture& f : Fixtures())
        write("seed-" + slug(f.name) + ".png", WritePng(f.spec));
    for (const Damaged& d : DamagedPngs()) {
        // Only damaged files longer than 64 bytes are written.
        if (d.bytes.size() > 64)
            write("damaged-" + slug(d.name) + ".png", d.bytes);
    }
}

}  // namespace
