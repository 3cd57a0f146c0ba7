// BMP.ZPL through its IDP_ entry points: bitmaps of every depth and layout
// against the pixels they were written from, reduction while decoding, and a
// table of damaged files.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>

#include "plugins/common/testing/photo_module.h"

namespace {

using phototest::Bytes;
using phototest::Damaged;
using phototest::Delivery;
using phototest::PhotoModule;
using phototest::Picture;

// Writes v little-endian at an offset the vector must already reach, since it indexes without
// growing; 0x4D42 becomes 0x42, 0x4D.
void Put16(Bytes& b, std::size_t at, unsigned v) {
    b[at] = std::uint8_t(v);
    b[at + 1] = std::uint8_t(v >> 8);
}
void Put32(Bytes& b, std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i)
        b[at + std::size_t(i)] = std::uint8_t(v >> (8 * i));
}

// Fields are in red, green, blue order, while WriteBmp stores palette entries blue first.
struct Rgb {
    std::uint8_t r, g, b;
};

// What a test bitmap is made of. Pixel values are given top-down: palette
// indices (8 bits or fewer), 16-bit words, or colours (24 and 32 bits).
struct BmpSpec {
    int width = 0;
    int height = 0;
    // A header size of 12 selects the core header, with 16-bit sizes and 3-byte palette entries;
    // any other size gets the 40-byte fields, with the rest left zero.
    int bits = 24;
    int compression = 0;
    int headerSize = 40;
    bool topDown = false;
    std::vector<Rgb> palette;
    // Zero lets WriteBmp fill the field only when the palette is shorter than the depth allows.
    std::uint32_t coloursUsed = 0;
    std::uint32_t masks[3] = {0, 0, 0};  // red, green, blue (bit fields)
    // Called once per pixel, but only when rle is empty.
    std::function<std::uint32_t(int x, int y)> value;
    Bytes rle;  // run-length data in place of the rows
};

// Writes a BMP file from the spec.
Bytes WriteBmp(const BmpSpec& s) {
    const bool core = s.headerSize == 12;
    // A 40-byte header has no room for masks, so they follow it and move the palette 12 bytes on;
    // larger headers hold them at the same file offset, 54.
    const bool fieldsAfterHeader = s.compression == 3 && s.headerSize == 40;
    const std::size_t entry = core ? 3 : 4;
    const std::size_t paletteAt = 14 + std::size_t(s.headerSize) + (fieldsAfterHeader ? 12 : 0);
    const std::size_t offBits = paletteAt + entry * s.palette.size();
    // Rows are padded to whole 32-bit words: 13 pixels at 1 bit give 4 bytes, and 5 pixels at 24
    // bits give 16 bytes.
    const std::size_t stride = ((std::size_t(s.width) * std::size_t(s.bits) + 31) / 32) * 4;
    const std::size_t pixels = s.rle.empty() ? stride * std::size_t(s.height) : s.rle.size();
    Bytes b(offBits + pixels, 0);
    b[0] = 'B';
    b[1] = 'M';
    Put32(b, 2, std::uint32_t(b.size()));
    Put32(b, 10, std::uint32_t(offBits));
    Put32(b, 14, std::uint32_t(s.headerSize));
    if (core) {
        Put16(b, 18, unsigned(s.width));
        Put16(b, 20, unsigned(s.height));
        Put16(b, 22, 1);
        Put16(b, 24, unsigned(s.bits));
    } else {
        Put32(b, 18, std::uint32_t(s.width));
        // A negative height marks top-down rows; casting -height to uint32_t stores its two's
        // complement.
        Put32(b, 22, std::uint32_t(s.topDown ? -s.height : s.height));
        Put16(b, 26, 1);
        Put16(b, 28, unsigned(s.bits));
        Put32(b, 30, std::uint32_t(s.compression));
        Put32(b, 34, std::uint32_t(pixels));
        // A palette shorter than the depth allows says how long it is.
        const bool shortPalette = s.bits <= 8 && s.palette.size() < (std::size_t(1) << s.bits);
        Put32(b, 46,
              s.coloursUsed != 0 ? s.coloursUsed
                                 : std::uint32_t(shortPalette ? s.palette.size() : 0));
        if (s.compression == 3) {
            for (int c = 0; c < 3; ++c)
                Put32(b, 54 + 4 * std::size_t(c), s.masks[c]);
        }
    }
    // The fourth byte of 4-byte entries stays zero from the vector's fill.
    for (std::size_t i = 0; i < s.palette.size(); ++i) {
        b[paletteAt + entry * i] = s.palette[i].b;
        b[paletteAt + entry * i + 1] = s.palette[i].g;
        b[paletteAt + entry * i + 2] = s.palette[i].r;
    }
    if (!s.rle.empty()) {
        // Run-length data is copied as given; topDown still changes the sign of the stored height.
        std::copy(s.rle.begin(), s.rle.end(), b.begin() + std::ptrdiff_t(offBits));
        return b;
    }
    for (int y = 0; y < s.height; ++y) {
        // Bottom-up files store the last picture row first: with height 5, y = 0 lands in stored
        // row 4.
        const int stored = s.topDown ? y : s.height - 1 - y;
        std::uint8_t* row = &b[offBits + stride * std::size_t(stored)];
        for (int x = 0; x < s.width; ++x) {
            const std::uint32_t v = s.value(x, y);
            switch (s.bits) {
                case 1:
                    // The leftmost pixel takes the top bit: x = 9 sets bit 6 of byte 1. OR-ing
                    // relies on the zero-filled buffer.
                    row[x / 8] |= std::uint8_t((v & 1) << (7 - x % 8));
                    break;
                case 4:
                    // Even columns take the high nibble.
                    row[x / 2] |= std::uint8_t((v & 15) << (x % 2 ? 0 : 4));
                    break;
                case 8:
                    row[x] = std::uint8_t(v);
                    break;
                case 16:
                    row[2 * x] = std::uint8_t(v);
                    row[2 * x + 1] = std::uint8_t(v >> 8);
                    break;
                case 24:
                    row[3 * x] = std::uint8_t(v);  // v = 0xRRGGBB
                    row[3 * x + 1] = std::uint8_t(v >> 8);
                    row[3 * x + 2] = std::uint8_t(v >> 16);
                    break;
                // Covers 32 bits: the whole word is stored low byte first, so plain 32-bit pixels
                // keep blue in the low byte.
                default:
                    for (int i = 0; i < 4; ++i)
                        row[4 * x + i] = std::uint8_t(v >> (8 * i));
            }
        }
    }
    return b;
}

std::vector<Rgb> ColourPalette(int n) {
    std::vector<Rgb> p;
    for (int i = 0; i < n; ++i)
        p.push_back({std::uint8_t(i * 37 + 5), std::uint8_t(255 - i * 13), std::uint8_t(i * 71)});
    return p;
}
std::vector<Rgb> GreyPalette(int n) {
    std::vector<Rgb> p;
    for (int i = 0; i < n; ++i) {
        // Spreads n levels evenly over 0 to 255, so n = 2 gives 0 and 255; n = 1 avoids the
        // division by zero and gives a single 0.
        const auto v = std::uint8_t(n == 1 ? 0 : i * 255 / (n - 1));
        p.push_back({v, v, v});
    }
    return p;
}

// Expands a channel of `bits` bits to 8 by repeating its bits.
int Expand(unsigned v, int bits) {
    unsigned out = 0;
    int have = 0;
    while (have < 8) {
        out = (out << bits) | v;
        have += bits;
    }
    return int(out >> (have - 8));
}

// The expected picture of a spec: each pixel's value through the palette,
// the 16-bit channel layout, or as a colour. Indices past the palette are
// not used by the fixtures.
Picture Expected(const BmpSpec& s, const std::function<std::uint32_t(int, int)>& value) {
    std::vector<std::uint8_t> rgb;
    // A picture counts as grey only at 8 bits or fewer with every palette entry having equal
    // channels.
    bool grey = s.bits <= 8;
    for (const Rgb& c : s.palette)
        grey = grey && c.r == c.g && c.g == c.b;
    for (int y = 0; y < s.height; ++y) {
        for (int x = 0; x < s.width; ++x) {
            const std::uint32_t v = value(x, y);
            Rgb c{};
            if (s.bits <= 8) {
                c = s.palette[v];
            } else if (s.bits == 16) {
                // Only compression 3 with a green mask of 0x07E0 counts as 5-6-5; every other
                // 16-bit case is read as 5-5-5, ignoring bit 15.
                const bool is565 = s.compression == 3 && s.masks[1] == 0x07E0;
                if (is565)
                    c = {std::uint8_t(Expand(v >> 11, 5)), std::uint8_t(Expand((v >> 5) & 63, 6)),
                         std::uint8_t(Expand(v & 31, 5))};
                else
                    c = {std::uint8_t(Expand((v >> 10) & 31, 5)),
                         std::uint8_t(Expand((v >> 5) & 31, 5)), std::uint8_t(Expand(v & 31, 5))};
            } else if (s.bits == 32 && s.compression == 3) {
                // The fixtures' 32-bit bit fields put red in the top byte, so the channels come
                // from bits 24, 16 and 8.
                c = {std::uint8_t(v >> 24), std::uint8_t(v >> 16), std::uint8_t(v >> 8)};
            } else {
                c = {std::uint8_t(v >> 16), std::uint8_t(v >> 8), std::uint8_t(v)};
            }
            rgb.insert(rgb.end(), {c.r, c.g, c.b});
        }
    }
    return phototest::MakePicture(s.width, s.height, rgb, grey);
}

struct Fixture {
    const char* name;
    BmpSpec spec;
};

// Spreads coordinates over unsigned values, wrapping on overflow; callers mask the result to the
// pixel depth.
std::uint32_t Mix(int x, int y) {
    return std::uint32_t(x * 2654435761u + y * 40503u) >> 7;
}

std::vector<Fixture> Fixtures() {
    std::vector<Fixture> f;
    auto indices = [](int n) {
        // Index (3x + 5y) mod n stays below the palette size: n = 16 at x = 2, y = 1 gives 11.
        return [n](int x, int y) { return std::uint32_t((x * 3 + y * 5) % n); };
    };
    auto add = [&](const char* name, BmpSpec s) { f.push_back({name, std::move(s)}); };
    // s is reused: `s = {}` starts afresh, and fixtures added without it change only the listed
    // fields of the one before.
    BmpSpec s;
    s = {};
    s.width = 13, s.height = 5, s.bits = 1, s.palette = GreyPalette(2), s.value = indices(2);
    add("1-bit black and white", s);
    // Two unequal colours make the same bitmap decode as colour rather than grey.
    s.palette = {{200, 10, 10}, {10, 10, 200}};
    add("1-bit two colours", s);
    s = {};
    s.width = 7, s.height = 4, s.bits = 4, s.palette = ColourPalette(16), s.value = indices(16);
    s.topDown = true;
    add("4-bit top-down", s);
    s = {};
    s.width = 9, s.height = 3, s.bits = 4, s.palette = ColourPalette(5), s.coloursUsed = 5;
    s.value = indices(5);
    add("4-bit with five colours", s);
    s = {};
    s.width = 5, s.height = 6, s.bits = 8, s.palette = ColourPalette(256);
    s.value = [](int x, int y) { return std::uint32_t(x * 50 + y * 7) & 255; };
    add("8-bit colour", s);
    s.palette = GreyPalette(256);
    add("8-bit grey", s);
    // Keeps the 8-bit pixels but shrinks palette entries to 3 bytes.
    s.headerSize = 12;
    s.palette = ColourPalette(256);
    add("8-bit OS/2 core header", s);
    s = {};
    s.width = 3, s.height = 4, s.bits = 16;
    // Plain 16 bits has no masks, so bit 15 is masked off to match the 5-5-5 reading.
    s.value = [](int x, int y) { return Mix(x, y) & 0x7FFF; };
    add("16-bit 5-5-5", s);
    s.compression = 3, s.masks[0] = 0xF800, s.masks[1] = 0x07E0, s.masks[2] = 0x001F;
    s.value = [](int x, int y) { return Mix(x, y) & 0xFFFF; };
    add("16-bit bit fields 5-6-5", s);
    // With header size 124 the masks sit inside the header, so no extra 12 bytes precede the
    // palette.
    s.headerSize = 124;
    add("16-bit 5-6-5, version 5 header", s);
    s = {};
    s.width = 5, s.height = 3, s.bits = 24;
    s.value = [](int x, int y) { return Mix(x, y) & 0xFFFFFF; };
    add("24-bit bottom-up", s);
    s.topDown = true;
    add("24-bit top-down", s);
    s.headerSize = 12, s.topDown = false;
    add("24-bit OS/2 core header", s);
    s = {};
    s.width = 4, s.height = 3, s.bits = 32;
    s.value = [](int x, int y) { return Mix(x, y); };
    add("32-bit", s);
    // Red, green and blue occupy the top three bytes; the low byte is unused.
    s.compression = 3, s.masks[0] = 0xFF000000, s.masks[1] = 0x00FF0000, s.masks[2] = 0x0000FF00;
    s.headerSize = 108;
    add("32-bit bit fields", s);
    return f;
}

// Run-length fixtures with their expected indices (top-down).
struct RleFixture {
    const char* name;
    BmpSpec spec;
    // Rows top-down; the decoded picture must match them exactly.
    std::vector<std::vector<int>> indices;
};

std::vector<RleFixture> RleFixtures() {
    std::vector<RleFixture> f;
    BmpSpec s;
    s.width = 5, s.height = 4, s.bits = 8, s.compression = 1, s.palette = ColourPalette(4);
    // Bottom row: a run of three 1s, then three pixels given one by one (the
    // last past the row's end, with the pad byte); end of row. Then a delta
    // of 2 right and 1 up, a run of two 3s, end of row, end of bitmap.
    s.rle = {3, 1, 0, 3, 2, 3, 1, 0, 0, 0, 0, 2, 2, 1, 2, 3, 0, 0, 0, 1};
    // End of row had already moved writing to the second row from the bottom, so the delta lands
    // on the third, which is top-down row 1.
    f.push_back({"RLE8", s, {{0, 0, 0, 0, 0}, {0, 0, 3, 3, 0}, {0, 0, 0, 0, 0}, {1, 1, 1, 2, 3}}});
    s = {};
    s.width = 6, s.height = 2, s.bits = 4, s.compression = 2, s.palette = ColourPalette(6);
    // Bottom row: five pixels alternating 1 and 2; end of row. Then three
    // pixels 3, 4, 5 given one by one; end of bitmap.
    s.rle = {5, 0x12, 0, 0, 0, 3, 0x34, 0x50, 0, 1};
    // The absolute run holds three pixels in two bytes, 0x34 and 0x50, whose last nibble is
    // unused; pixels the runs never reach come out as index 0.
    f.push_back({"RLE4", s, {{3, 4, 5, 0, 0, 0}, {1, 2, 1, 2, 1, 0}}});
    return f;
}

class BmpDecoder : public ::testing::Test {
  protected:
    // One module load serves the whole suite; SetUp stops each test at once if loading failed.
    static void SetUpTestSuite() { module_ = new PhotoModule(CV_PHOTO_MODULE); }
    static void TearDownTestSuite() {
        delete module_;
        module_ = nullptr;
    }
    void SetUp() override { ASSERT_TRUE(module_->Loaded()); }
    static PhotoModule* module_;
};
PhotoModule* BmpDecoder::module_ = nullptr;

TEST_F(BmpDecoder, PlugInInformation) {
    phototest::ExpectPlugInInfo(*module_, 0x00504D42, "BMP", {"BMP", "DIB"});
}

TEST_F(BmpDecoder, EveryKindDecodesToItsPixels) {
    for (const Fixture& f : Fixtures()) {
        SCOPED_TRACE(f.name);
        const Bytes bmp = WriteBmp(f.spec);
        const Picture expected = Expected(f.spec, f.spec.value);
        // Each bitmap is decoded in both delivery modes, which must agree with the written pixels.
        for (Delivery delivery : {Delivery::kAllAtOnce, Delivery::kReadMore}) {
            const Picture p = module_->Decode(bmp, 0, 0, delivery);
            ASSERT_EQ(p.code, IDP_OK);
            EXPECT_EQ(p.grey, expected.grey);
            // A difference of 1 is allowed for rounding in channel expansion.
            EXPECT_LE(phototest::MaxDifference(p, expected), 1);
        }
    }
    for (const RleFixture& f : RleFixtures()) {
        SCOPED_TRACE(f.name);
        const Picture expected =
            Expected(f.spec, [&](int x, int y) { return std::uint32_t(f.indices[y][x]); });
        const Picture p = module_->Decode(WriteBmp(f.spec));
        ASSERT_EQ(p.code, IDP_OK);
        EXPECT_EQ(phototest::MaxDifference(p, expected), 0);
    }
}

// Reduced pictures are the means of the blocks they cover; the picture is
// never enlarged, and a wanted size in one direction keeps the proportions.
TEST_F(BmpDecoder, WantedSizeReducesByAreaAveraging) {
    BmpSpec s;
    s.width = 64, s.height = 48, s.bits = 24;
    // Runs of three equal columns; reducing 64 × 48 to 16 × 12 makes each output pixel the mean of
    // a 4 × 4 block, rounded by (sum + 8) / 16.
    s.value = [](int x, int y) { return Mix(x / 3, y) & 0xFFFFFF; };
    const Bytes bmp = WriteBmp(s);
    const Picture full = Expected(s, s.value);
    const Picture p = module_->Decode(bmp, 16, 12);
    ASSERT_EQ(p.code, IDP_OK);
    ASSERT_EQ(p.width, 16);
    ASSERT_EQ(p.height, 12);
    int most = 0;
    for (int y = 0; y < 12; ++y) {
        for (int x = 0; x < 16; ++x) {
            for (int c = 0; c < 3; ++c) {
                int sum = 0;
                for (int dy = 0; dy < 4; ++dy)
                    for (int dx = 0; dx < 4; ++dx)
                        sum += full.At(4 * x + dx, 4 * y + dy)[c];
                most = std::max(most, std::abs(p.At(x, y)[c] - (sum + 8) / 16));
            }
        }
    }
    EXPECT_LE(most, 1);

    struct Case {
        int wantedWidth, wantedHeight, width, height;
    } cases[] = {{100, 100, 64, 48}, {32, 0, 32, 24}, {0, 12, 16, 12},
                 {64, 48, 64, 48},   {1, 1, 1, 1},    {63, 47, 63, 47}};
    for (const Case& c : cases) {
        const Picture r = module_->Decode(bmp, c.wantedWidth, c.wantedHeight);
        ASSERT_EQ(r.code, IDP_OK);
        EXPECT_EQ(r.width, c.width) << c.wantedWidth << " x " << c.wantedHeight;
        EXPECT_EQ(r.height, c.height) << c.wantedWidth << " x " << c.wantedHeight;
    }
}

// A run-length bitmap of 30 000 × 30 000 pixels (a few megabytes of runs)
// decodes for a wanted size in bounded memory; without one it is refused as
// larger than the pixel cap, before anything is allocated.
TEST_F(BmpDecoder, HugeBitmapDecodesIntoWantedSizeInBoundedMemory) {
    BmpSpec s;
    // 900 million pixels; each row is 120 runs of 250 plus its end-of-row pair, 242 bytes, about
    // 7.3 MB in all.
    s.width = 30000, s.height = 30000, s.bits = 8, s.compression = 1, s.palette = GreyPalette(256);
    Bytes& rle = s.rle;
    for (int y = 0; y < s.height; ++y) {
        for (int x = 0; x < s.width; x += 250)
            rle.insert(rle.end(), {250, std::uint8_t((x / 250 + y / 100) % 2 ? 200 : 40)});
        rle.insert(rle.end(), {0, 0});
    }
    rle.insert(rle.end(), {0, 1});
    const Bytes bmp = WriteBmp(s);
    // The spec's copy of the runs is released; bmp keeps its own.
    rle.clear();
    EXPECT_EQ(module_->Decode(bmp).code, IDP_ERR_FAILED);

    Picture p;
    // The bound is 64 MB, against about 900 MB for the full grey picture.
    const long growth = phototest::PeakGrowthKB([&] { p = module_->Decode(bmp, 300, 300); });
    ASSERT_EQ(p.code, IDP_OK);
    EXPECT_EQ(p.width, 300);
    EXPECT_EQ(p.height, 300);
    EXPECT_TRUE(p.grey);
    // Blocks of 250 × 100 pixels alternate between 40 and 200, starting with
    // 40 at the bottom left (run-length rows are stored bottom-up): each
    // output pixel covers 100 × 100 pixels inside one block.
    EXPECT_EQ(p.At(0, 299)[0], 40);
    EXPECT_EQ(p.At(3, 299)[0], 200);
    EXPECT_EQ(p.At(0, 298)[0], 200);
    EXPECT_EQ(p.At(0, 0)[0], 200);
    EXPECT_LT(growth, 64 * 1024) << "kilobytes more at the peak";
}

// A run-length bitmap of 30 000 × 30 000 pixels whose data is one run at
// the start of the bottom row and the end marker: every other pixel takes
// palette entry 0, and the reduced picture is the runs' share of each block.
TEST_F(BmpDecoder, EndMarkerLeavesTheRestBlank) {
    BmpSpec s;
    s.width = 30000, s.height = 30000, s.bits = 8, s.compression = 1, s.palette = GreyPalette(2);
    // A run of 250 pixels of index 1, then the end-of-bitmap marker.
    s.rle = {250, 1, 0, 1};
    const Picture p = module_->Decode(WriteBmp(s), 300, 300);
    ASSERT_EQ(p.code, IDP_OK);
    ASSERT_EQ(p.width, 300);
    ASSERT_EQ(p.height, 300);
    // Each bitmap pixel is 100 × 100 photo pixels; the run is 250 white
    // pixels in the bottom row.
    EXPECT_EQ(p.At(0, 299)[0], 3);  // 100 white of 10 000
    EXPECT_EQ(p.At(1, 299)[0], 3);
    EXPECT_EQ(p.At(2, 299)[0], 1);  // 50 white
    EXPECT_EQ(p.At(3, 299)[0], 0);
    EXPECT_EQ(p.At(0, 298)[0], 0);
    EXPECT_EQ(p.At(299, 0)[0], 0);
}

std::vector<Damaged> DamagedBitmaps() {
    std::vector<Damaged> cases;
    BmpSpec s24;
    s24.width = 40, s24.height = 30, s24.bits = 24;
    s24.value = [](int x, int y) { return Mix(x, y) & 0xFFFFFF; };
    const Bytes good24 = WriteBmp(s24);
    for (Damaged& d : phototest::Truncations(good24, "24-bit"))
        cases.push_back(std::move(d));
    BmpSpec s8;
    s8.width = 40, s8.height = 30, s8.bits = 8, s8.palette = ColourPalette(256);
    s8.value = [](int x, int y) { return Mix(x, y) & 255; };
    const Bytes good8 = WriteBmp(s8);
    for (Damaged& d : phototest::Truncations(good8, "8-bit"))
        cases.push_back(std::move(d));
    const RleFixture rle8 = RleFixtures()[0];
    const Bytes goodRle = WriteBmp(rle8.spec);
    // The RLE8 file is 70 header and palette bytes plus 20 bytes of runs, so the cuts fall at 72,
    // 75 and so on up to 87, six files.
    for (std::size_t cut = goodRle.size() - 18; cut < goodRle.size(); cut += 3)
        cases.push_back({"RLE8 cut at " + std::to_string(cut),
                         Bytes(goodRle.begin(), goodRle.begin() + std::ptrdiff_t(cut))});

    // Copies base and overwrites a 2- or 4-byte little-endian field at the given offset.
    auto patched = [&](const char* name, const Bytes& base, std::size_t at, std::uint32_t v,
                       int width) {
        Bytes b = base;
        if (width == 2)
            Put16(b, at, v);
        else
            Put32(b, at, v);
        cases.push_back({name, b});
    };
    patched("wrong magic", good24, 0, 'B' | ('X' << 8), 2);
    patched("zero width", good24, 18, 0, 4);
    patched("zero height", good24, 22, 0, 4);
    // Read as a signed 32-bit value this width is −16.
    patched("negative width", good24, 18, 0xFFFFFFF0u, 4);
    // The most negative 32-bit height, whose negation does not fit in 32 bits.
    patched("smallest height", good24, 22, 0x80000000u, 4);
    // A width of 100 000 with height 30 announces far more rows than the file holds.
    patched("huge announced size", good24, 18, 100000, 4);
    patched("huge announced height", good24, 22, 0x7FFFFFFF, 4);
    patched("offset past the end", good24, 10, std::uint32_t(good24.size() + 10), 4);
    patched("offset far past the end", good24, 10, 0xFFFFFFF0u, 4);
    // Offset 20 points into the headers themselves.
    patched("offset inside the headers", good24, 10, 20, 4);
    patched("unknown header size", good24, 14, 41, 4);
    patched("header larger than the file", good24, 14, 0xFFFFFFF0u, 4);
    patched("no planes", good24, 26, 0, 2);
    patched("seven bits per pixel", good24, 28, 7, 2);
    patched("unknown compression", good24, 30, 5, 4);
    patched("run-length 24 bits", good24, 30, 1, 4);
    // Offset 46 is the colours-used field; 257 exceeds what 8-bit indices address.
    patched("more colours than 8 bits hold", good8, 46, 257, 4);
    // 0x40000000 entries of 4 bytes each would need 4 GiB.
    patched("palette past the end", good8, 46, 0x40000000u, 4);

    // Palette indices past the palette: two colours, indices up to 255.
    Bytes few = good8;
    // Only the declared count changes; the 256 entries stay in the file and pixel indices still
    // reach 255.
    Put32(few, 46, 2);
    cases.push_back({"palette indices past the palette", few});
    BmpSpec rle = rle8.spec;
    rle.palette = ColourPalette(2);
    rle.coloursUsed = 2;
    cases.push_back({"RLE8 index past the palette", WriteBmp(rle)});
    BmpSpec topDownRle = rle8.spec;
    topDownRle.topDown = true;
    cases.push_back({"top-down run-length data", WriteBmp(topDownRle)});
    BmpSpec holes;
    holes.width = 4, holes.height = 2, holes.bits = 16, holes.compression = 3;
    // Red's mask has a gap between its set bits, and blue's mask is empty.
    holes.masks[0] = 0x0F0F, holes.masks[1] = 0x00F0, holes.masks[2] = 0x0000;
    holes.value = [](int, int) { return 0u; };
    cases.push_back({"bit-field mask with holes", WriteBmp(holes)});
    // Bit 16 lies outside a 16-bit pixel.
    holes.masks[0] = 0x10000;
    cases.push_back({"bit-field mask wider than the pixel", WriteBmp(holes)});
    return cases;
}

TEST_F(BmpDecoder, DamagedFilesAreRefused) {
    phototest::ExpectAllRefused(*module_, DamagedBitmaps());
}

// The damaged files and seeds kept under testdata/.
TEST_F(BmpDecoder, TestdataFilesAreAnsweredRightly) {
    phototest::ExpectCorpusAnswers(*module_, CV_TESTDATA_DIR "/fuzz/photo_bmp");
}

TEST_F(BmpDecoder, EightThreadsGiveTheSamePixels) {
    std::vector<Bytes> photos;
    for (const Fixture& f : Fixtures())
        photos.push_back(WriteBmp(f.spec));
    phototest::ExpectSameOnEightThreads(*module_, photos);
}

TEST_F(BmpDecoder, PagesOtherThanTheFirstAreOutOfRange) {
    const Bytes bmp = WriteBmp(Fixtures()[0].spec);
    void* image = nullptr;
    ASSERT_EQ(module_->Open(bmp, &image), IDP_OK);
    IDP_PageInfo page{};
    EXPECT_EQ(module_->getPageInfo(image, 1, &page), IDP_ERR_PAGE_RANGE);
    EXPECT_EQ(module_->getPageInfo(image, -1, &page), IDP_ERR_PAGE_RANGE);
    IDP_DecodeParams params{};
    params.pageIndex = 1;
    IDP_DecodeResult result{};
    EXPECT_EQ(module_->pageDecode(image, &params, &result), IDP_ERR_PAGE_RANGE);
    EXPECT_EQ(result.bitmap, nullptr);
    EXPECT_EQ(module_->closeImage(image), IDP_OK);
    // Closing a null image is accepted as well.
    EXPECT_EQ(module_->closeImage(nullptr), IDP_OK);
    int32_t option = 0;
    EXPECT_EQ(module_->errorHandler(&option) & 0xFF, 1);
}

// With CV_WRITE_FUZZ_SEEDS set to a folder, writes the fixtures and the
// damaged files there as the fuzz target's seeds.
TEST_F(BmpDecoder, WriteFuzzSeedsWhenAsked) {
    const char* dir = std::getenv("CV_WRITE_FUZZ_SEEDS");
    if (dir == nullptr)
        GTEST_SKIP() << "CV_WRITE_FUZZ_SEEDS not set";
    auto write = [&](const std::string& name, const Bytes& b) {
        const std::string file = std::string(dir) + "/" + name;
        std::ofstream(file, std::ios::binary)
            .write(reinterpret_cast<const char*>(b.data()), std::streamsize(b.size()));
    };
    auto slug = [](std::string s) {
        for (char& c : s)
            c = std::isalnum(static_cast<unsigned char>(c)) ? char(std::tolower(c)) : '-';
        return s;
    };
    for (const Fixture& f : Fixtures())
        write("seed-" + slug(f.name) + ".bmp", WriteBmp(f.spec));
    for (const RleFixture& f : RleFixtures())
        write("seed-" + slug(f.name) + ".bmp", WriteBmp(f.spec));
    for (const Damaged& d : DamagedBitmaps()) {
        // Only damaged files longer than 64 bytes are written as seeds.
        if (d.bytes.size() > 64)
            write("damaged-" + slug(d.name) + ".bmp", d.bytes);
    }
}

}  // namespace
