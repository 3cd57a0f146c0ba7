// JPEG.ZPL through its IDP_ entry points: every kind of JPEG against a plain
// libjpeg-turbo decode of the same file, the DCT scale chosen for wanted
// sizes, the eight EXIF orientations, and a table of damaged files.
// clang-format off
#include <cstdio>  // jpeglib.h needs FILE and size_t first
#include <jpeglib.h>
// clang-format on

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

// What a test JPEG is made of. Pixels come from `pixel` as samples of the
// input colour space (RGB, grey or CMYK).
struct JpegSpec {
    int width = 37;
    int height = 29;
    J_COLOR_SPACE input = JCS_RGB;
    J_COLOR_SPACE stored = JCS_UNKNOWN;  // unknown: libjpeg's default for the input
    int quality = 95;
    bool progressive = false;
    bool arithmetic = false;
    bool fullChroma = false;  // 4:4:4 instead of 4:2:0
    int restartRows = 0;
    Bytes exif;  // an APP1 block after the header
    std::function<void(int x, int y, std::uint8_t* samples)> pixel;
};

int Components(J_COLOR_SPACE space) {
    return space == JCS_GRAYSCALE ? 1 : space == JCS_CMYK ? 4 : 3;
}

// Smooth colours, which JPEG keeps well.
void Smooth(int x, int y, std::uint8_t* s) {
    s[0] = std::uint8_t(x * 6 + 10);
    s[1] = std::uint8_t(y * 7 + 20);
    s[2] = std::uint8_t(200 - x * 2 - y * 2);
    s[3] = std::uint8_t(40 + (x + y) * 2);
}

Bytes WriteJpeg(const JpegSpec& s) {
    jpeg_compress_struct c{};
    jpeg_error_mgr err{};
    c.err = jpeg_std_error(&err);
    jpeg_create_compress(&c);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&c, &buffer, &size);
    c.image_width = JDIMENSION(s.width);
    c.image_height = JDIMENSION(s.height);
    c.input_components = Components(s.input);
    c.in_color_space = s.input;
    jpeg_set_defaults(&c);
    if (s.stored != JCS_UNKNOWN)
        jpeg_set_colorspace(&c, s.stored);
    jpeg_set_quality(&c, s.quality, TRUE);
    if (s.progressive)
        jpeg_simple_progression(&c);
    c.arith_code = s.arithmetic ? TRUE : FALSE;
    c.restart_in_rows = s.restartRows;
    if (s.fullChroma) {
        for (int i = 0; i < c.num_components; ++i)
            c.comp_info[i].h_samp_factor = c.comp_info[i].v_samp_factor = 1;
    }
    jpeg_start_compress(&c, TRUE);
    if (!s.exif.empty())
        jpeg_write_marker(&c, JPEG_APP0 + 1, s.exif.data(), unsigned(s.exif.size()));
    Bytes row(std::size_t(s.width) * std::size_t(c.input_components));
    while (c.next_scanline < c.image_height) {
        std::uint8_t px[4];
        for (int x = 0; x < s.width; ++x) {
            s.pixel(x, int(c.next_scanline), px);
            std::memcpy(&row[std::size_t(x) * c.input_components], px,
                        std::size_t(c.input_components));
        }
        JSAMPROW r = row.data();
        jpeg_write_scanlines(&c, &r, 1);
    }
    jpeg_finish_compress(&c);
    jpeg_destroy_compress(&c);
    Bytes out(buffer, buffer + size);
    std::free(buffer);
    return out;
}

// A plain libjpeg-turbo decode at scale/8: RGB, grey, or CMYK turned into
// RGB the way Adobe's inverted inks read (the files libjpeg writes with an
// Adobe marker).
Picture DecodeBare(const Bytes& jpeg, int scale = 8) {
    jpeg_decompress_struct d{};
    jpeg_error_mgr err{};
    d.err = jpeg_std_error(&err);
    jpeg_create_decompress(&d);
    jpeg_mem_src(&d, jpeg.data(), jpeg.size());
    jpeg_read_header(&d, TRUE);
    const bool cmyk = d.jpeg_color_space == JCS_CMYK || d.jpeg_color_space == JCS_YCCK;
    const bool grey = d.jpeg_color_space == JCS_GRAYSCALE;
    d.out_color_space = cmyk ? JCS_CMYK : grey ? JCS_GRAYSCALE : JCS_RGB;
    d.scale_num = unsigned(scale);
    d.scale_denom = 8;
    jpeg_start_decompress(&d);
    Picture p;
    p.width = int(d.output_width);
    p.height = int(d.output_height);
    p.grey = grey;
    Bytes row(std::size_t(p.width) * std::size_t(d.output_components));
    while (d.output_scanline < d.output_height) {
        JSAMPROW r = row.data();
        jpeg_read_scanlines(&d, &r, 1);
        for (int x = 0; x < p.width; ++x) {
            const std::uint8_t* s = &row[std::size_t(x) * d.output_components];
            if (cmyk) {
                const int k = s[3];
                for (int i = 0; i < 3; ++i)
                    p.rgb.push_back(std::uint8_t((s[i] * k + 127) / 255));
            } else if (grey) {
                p.rgb.insert(p.rgb.end(), {s[0], s[0], s[0]});
            } else {
                p.rgb.insert(p.rgb.end(), {s[0], s[1], s[2]});
            }
        }
    }
    jpeg_finish_decompress(&d);
    jpeg_destroy_decompress(&d);
    return p;
}

// An EXIF block holding only the orientation, in either byte order.
Bytes Exif(int orientation, bool bigEndian) {
    Bytes b = {'E', 'x', 'i', 'f', 0, 0};
    auto u16 = [&](unsigned v) {
        if (bigEndian)
            b.insert(b.end(), {std::uint8_t(v >> 8), std::uint8_t(v)});
        else
            b.insert(b.end(), {std::uint8_t(v), std::uint8_t(v >> 8)});
    };
    auto u32 = [&](std::uint32_t v) {
        if (bigEndian) {
            u16(v >> 16);
            u16(v & 0xFFFF);
        } else {
            u16(v & 0xFFFF);
            u16(v >> 16);
        }
    };
    b.push_back(bigEndian ? 'M' : 'I');
    b.push_back(bigEndian ? 'M' : 'I');
    u16(42);
    u32(8);
    u16(2);  // two entries: an unrelated one, then the orientation
    u16(0x010F), u16(2), u32(4), u32(0x00414243);
    u16(274), u16(3), u32(1), u16(unsigned(orientation)), u16(0);
    u32(0);
    return b;
}

struct Fixture {
    const char* name;
    JpegSpec spec;
};

std::vector<Fixture> Fixtures() {
    std::vector<Fixture> f;
    JpegSpec s;
    s.pixel = Smooth;
    f.push_back({"colour 4:2:0", s});
    s.fullChroma = true;
    f.push_back({"colour 4:4:4", s});
    s.fullChroma = false;
    s.progressive = true;
    f.push_back({"progressive", s});
    s.progressive = false;
    s.arithmetic = true;
    f.push_back({"arithmetic coding", s});
    s.arithmetic = false;
    s.restartRows = 1;
    f.push_back({"restart intervals", s});
    s.restartRows = 0;
    s.stored = JCS_RGB;
    f.push_back({"RGB without colour transform", s});
    s.stored = JCS_UNKNOWN;
    s.input = JCS_GRAYSCALE;
    f.push_back({"greyscale", s});
    s.progressive = true;
    f.push_back({"greyscale progressive", s});
    s.progressive = false;
    s.input = JCS_CMYK;
    f.push_back({"CMYK", s});
    s.stored = JCS_YCCK;
    f.push_back({"YCCK", s});
    return f;
}

class JpegDecoder : public ::testing::Test {
  protected:
    static void SetUpTestSuite() { module_ = new PhotoModule(CV_PHOTO_MODULE); }
    static void TearDownTestSuite() {
        delete module_;
        module_ = nullptr;
    }
    void SetUp() override { ASSERT_TRUE(module_->Loaded()); }
    static PhotoModule* module_;
};
PhotoModule* JpegDecoder::module_ = nullptr;

TEST_F(JpegDecoder, PlugInInformation) {
    phototest::ExpectPlugInInfo(*module_, 0x0047504A, "JPG", {"JPG", "JPEG", "JPE", "JFIF"});
}

TEST_F(JpegDecoder, EveryKindDecodesLikeLibjpeg) {
    for (const Fixture& f : Fixtures()) {
        SCOPED_TRACE(f.name);
        const Bytes jpeg = WriteJpeg(f.spec);
        const Picture expected = DecodeBare(jpeg);
        for (Delivery delivery : {Delivery::kAllAtOnce, Delivery::kReadMore}) {
            const Picture p = module_->Decode(jpeg, 0, 0, delivery);
            ASSERT_EQ(p.code, IDP_OK);
            EXPECT_EQ(p.grey, expected.grey);
            EXPECT_LE(phototest::MaxDifference(p, expected), 1);
        }
        // And the reference is the photo: each pixel near what was written.
        int most = 0;
        for (int y = 0; y < f.spec.height; ++y) {
            for (int x = 0; x < f.spec.width; ++x) {
                std::uint8_t s[4];
                f.spec.pixel(x, y, s);
                int rgb[3];
                if (f.spec.input == JCS_CMYK)
                    for (int i = 0; i < 3; ++i)
                        rgb[i] = s[i] * s[3] / 255;
                else if (f.spec.input == JCS_GRAYSCALE)
                    rgb[0] = rgb[1] = rgb[2] = s[0];
                else
                    rgb[0] = s[0], rgb[1] = s[1], rgb[2] = s[2];
                for (int i = 0; i < 3; ++i)
                    most = std::max(most, std::abs(expected.At(x, y)[i] - rgb[i]));
            }
        }
        EXPECT_LE(most, 24);
    }
}

// The smallest DCT scale M/8 whose output covers the wanted size; full size
// without one, and never larger than the photo.
TEST_F(JpegDecoder, ScaleCoversTheWantedSize) {
    JpegSpec s;
    s.width = 800, s.height = 600, s.input = JCS_GRAYSCALE, s.quality = 50;
    s.pixel = [](int x, int y, std::uint8_t* p) { p[0] = std::uint8_t((x ^ y) & 255); };
    const Bytes jpeg = WriteJpeg(s);
    struct Case {
        int wantedWidth, wantedHeight, width, height;
    } cases[] = {
        {0, 0, 800, 600},      {100, 75, 100, 75},  {101, 75, 200, 150}, {100, 76, 200, 150},
        {400, 300, 400, 300},  {401, 10, 500, 375}, {600, 1, 600, 450},  {799, 1, 800, 600},
        {1000, 900, 800, 600}, {100, 0, 100, 75},   {0, 76, 200, 150},   {1, 1, 100, 75},
    };
    for (const Case& c : cases) {
        const Picture p = module_->Decode(jpeg, c.wantedWidth, c.wantedHeight);
        ASSERT_EQ(p.code, IDP_OK);
        EXPECT_EQ(p.width, c.width) << c.wantedWidth << " x " << c.wantedHeight;
        EXPECT_EQ(p.height, c.height) << c.wantedWidth << " x " << c.wantedHeight;
    }
    // The scaled pixels are libjpeg's own scaled decode.
    EXPECT_LE(phototest::MaxDifference(module_->Decode(jpeg, 200, 150), DecodeBare(jpeg, 2)), 1);
}

// A picture of 3 × 2 flat blocks, each 8 × 8 pixels of its own colour, stored
// turned and mirrored in every way its EXIF orientation undoes, decodes to
// the same upright picture every time.
TEST_F(JpegDecoder, EveryExifOrientationGivesTheUprightPicture) {
    const int uw = 24, uh = 16;
    auto upright = [](int x, int y, std::uint8_t* s) {
        const int block = (y / 8) * 3 + x / 8;
        s[0] = std::uint8_t(40 * block + 20);
        s[1] = std::uint8_t(250 - 35 * block);
        s[2] = std::uint8_t(block % 2 ? 200 : 60);
    };
    Picture reference;
    for (int orientation = 1; orientation <= 8; ++orientation) {
        SCOPED_TRACE(orientation);
        const bool turn = orientation >= 5;
        const int sw = turn ? uh : uw, sh = turn ? uw : uh;
        JpegSpec s;
        s.width = sw, s.height = sh, s.quality = 100, s.fullChroma = true;
        s.exif = Exif(orientation, orientation % 2 == 0);
        // Where stored pixel (x, y) appears in the upright picture.
        s.pixel = [=](int x, int y, std::uint8_t* px) {
            int ux = x, uy = y;
            switch (orientation) {
                case 2:
                    ux = sw - 1 - x;
                    break;
                case 3:
                    ux = sw - 1 - x, uy = sh - 1 - y;
                    break;
                case 4:
                    uy = sh - 1 - y;
                    break;
                case 5:
                    ux = y, uy = x;
                    break;
                case 6:
                    ux = sh - 1 - y, uy = x;
                    break;
                case 7:
                    ux = sh - 1 - y, uy = sw - 1 - x;
                    break;
                case 8:
                    ux = y, uy = sw - 1 - x;
                    break;
            }
            upright(ux, uy, px);
        };
        const Bytes jpeg = WriteJpeg(s);
        const Picture p = module_->Decode(jpeg);
        ASSERT_EQ(p.code, IDP_OK);
        ASSERT_EQ(p.width, uw);
        ASSERT_EQ(p.height, uh);
        if (orientation == 1)
            reference = p;
        EXPECT_EQ(phototest::MaxDifference(p, reference), 0);
        // The wanted size is upright too: 12 × 8 is half the picture.
        const Picture half = module_->Decode(jpeg, 12, 8);
        ASSERT_EQ(half.code, IDP_OK);
        EXPECT_EQ(half.width, 12);
        EXPECT_EQ(half.height, 8);
    }
}

// EXIF blocks that lie about their offsets and counts leave the photo as
// stored.
TEST_F(JpegDecoder, DamagedExifIsIgnored) {
    std::vector<Bytes> blocks;
    Bytes far = Exif(6, false);
    far[10] = 0xF0;  // the directory offset far past the block
    blocks.push_back(far);
    Bytes many = Exif(6, false);
    many[14] = 0xFF, many[15] = 0xFF;  // 65535 entries
    many.resize(many.size() - 14);     // and the orientation entry cut off
    blocks.push_back(many);
    Bytes value = Exif(6, false);
    value[6 + 8 + 2 + 12 + 8] = 9;  // orientation 9
    blocks.push_back(value);
    blocks.push_back(Bytes{'E', 'x', 'i', 'f', 0, 0, 'I', 'I', 42, 0});
    for (const Bytes& exif : blocks) {
        JpegSpec s;
        s.pixel = Smooth;
        s.exif = exif;
        const Picture p = module_->Decode(WriteJpeg(s));
        ASSERT_EQ(p.code, IDP_OK);
        EXPECT_EQ(p.width, 37);
        EXPECT_EQ(p.height, 29);
    }
}

// A 30 000 × 30 000 photo wanted at 300 × 300 decodes at 1/8 (3750 × 3750)
// in bounded memory; without a wanted size it is refused as larger than
// the pixel cap.
TEST_F(JpegDecoder, HugePhotoDecodesIntoWantedSizeInBoundedMemory) {
    JpegSpec s;
    s.width = 30000, s.height = 30000, s.input = JCS_GRAYSCALE, s.quality = 30;
    s.pixel = [](int x, int, std::uint8_t* p) { p[0] = x < 15000 ? 230 : 20; };
    const Bytes jpeg = WriteJpeg(s);
    EXPECT_EQ(module_->Decode(jpeg).code, IDP_ERR_FAILED);
    Picture p;
    const long growth = phototest::PeakGrowthKB([&] { p = module_->Decode(jpeg, 300, 300); });
    ASSERT_EQ(p.code, IDP_OK);
    EXPECT_EQ(p.width, 3750);
    EXPECT_EQ(p.height, 3750);
    EXPECT_NEAR(p.At(10, 10)[0], 230, 2);
    EXPECT_NEAR(p.At(3740, 3740)[0], 20, 2);
    // The bitmap (3750 × 3750 grey, 14 MB) and the unpacked copy (42 MB).
    EXPECT_LT(growth, 80 * 1024) << "kilobytes more at the peak";
}

// The offset of the first marker FF <code> after the start marker, or 0.
std::size_t FindMarker(const Bytes& b, std::uint8_t code) {
    for (std::size_t at = 2; at + 4 <= b.size();) {
        if (b[at] != 0xFF)
            return 0;
        if (b[at + 1] == code)
            return at;
        if (b[at + 1] == 0xDA)
            return 0;
        at += 2 + ((std::size_t(b[at + 2]) << 8) | b[at + 3]);
    }
    return 0;
}

std::vector<Damaged> DamagedJpegs() {
    std::vector<Damaged> cases;
    JpegSpec s;
    s.width = 64, s.height = 48, s.quality = 90;
    s.pixel = [](int x, int y, std::uint8_t* p) {
        const unsigned v = unsigned(x * 2654435761u + y * 40503u) >> 7;
        p[0] = std::uint8_t(v), p[1] = std::uint8_t(v >> 8), p[2] = std::uint8_t(v >> 16);
    };
    const Bytes good = WriteJpeg(s);
    for (Damaged& d : phototest::Truncations(good, "baseline"))
        cases.push_back(std::move(d));
    s.progressive = true;
    for (Damaged& d : phototest::Truncations(WriteJpeg(s), "progressive"))
        cases.push_back(std::move(d));

    const std::size_t sof = FindMarker(good, 0xC0);
    const std::size_t dht = FindMarker(good, 0xC4);
    auto patched = [&](const char* name, std::size_t at, std::initializer_list<int> bytes) {
        Bytes b = good;
        for (int v : bytes)
            b[at++] = std::uint8_t(v);
        cases.push_back({name, b});
    };
    patched("wrong magic", 1, {0xD9});
    patched("zero width", sof + 7, {0, 0});
    patched("zero height", sof + 5, {0, 0});
    patched("huge announced size", sof + 5, {0xFF, 0xDC, 0xFF, 0xDC});
    patched("large announced size, little data", sof + 5, {0x75, 0x30, 0x75, 0x30});
    patched("no components", sof + 9, {0});
    patched("bad sampling factors", sof + 11, {0x55});
    // The first Huffman table: more codes than the segment holds, then
    // more codes of one bit than one bit can tell apart.
    patched("bad Huffman table: more codes than values", dht + 5 + 15, {250});
    Bytes overfull = good;
    std::uint8_t* counts = &overfull[dht + 5];
    int extra = 3 - counts[0];
    counts[0] = 3;  // three codes of one bit, the total kept
    for (int i = 15; i > 0 && extra > 0; --i) {
        const int take = std::min<int>(counts[i], extra);
        counts[i] = std::uint8_t(counts[i] - take);
        extra -= take;
    }
    cases.push_back({"bad Huffman table: over-subscribed code lengths", overfull});
    Bytes noFrame(good.begin(), good.begin() + std::ptrdiff_t(sof));
    noFrame.insert(noFrame.end(),
                   good.begin() + std::ptrdiff_t(sof + 2 + ((good[sof + 2] << 8) | good[sof + 3])),
                   good.end());
    cases.push_back({"no frame header", noFrame});
    return cases;
}

TEST_F(JpegDecoder, DamagedFilesAreRefused) {
    phototest::ExpectAllRefused(*module_, DamagedJpegs());
}

// A photo that lacks only its end marker has all its pixels: it decodes.
TEST_F(JpegDecoder, MissingEndMarkerIsTolerated) {
    JpegSpec s;
    s.pixel = Smooth;
    Bytes jpeg = WriteJpeg(s);
    const Picture whole = module_->Decode(jpeg);
    jpeg.resize(jpeg.size() - 2);
    const Picture p = module_->Decode(jpeg);
    ASSERT_EQ(p.code, IDP_OK);
    EXPECT_EQ(phototest::MaxDifference(p, whole), 0);
}

// The damaged files and seeds kept under testdata/.
TEST_F(JpegDecoder, TestdataFilesAreAnsweredRightly) {
    phototest::ExpectCorpusAnswers(*module_, CV_TESTDATA_DIR "/fuzz/photo_jpeg");
}

TEST_F(JpegDecoder, EightThreadsGiveTheSamePixels) {
    std::vector<Bytes> photos;
    for (const Fixture& f : Fixtures())
        photos.push_back(WriteJpeg(f.spec));
    phototest::ExpectSameOnEightThreads(*module_, photos);
}

// With CV_WRITE_FUZZ_SEEDS set to a folder, writes the fixtures and the
// damaged files there as the fuzz target's seeds.
TEST_F(JpegDecoder, WriteFuzzSeedsWhenAsked) {
    const char* dir = std::getenv("CV_WRITE_FUZZ_SEEDS");
    if (dir == nullptr)
        GTEST_SKIP() << "CV_WRITE_FUZZ_SEEDS not set";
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
        write(std::string("seed-") + slug(f.name) + ".jpg", WriteJpeg(f.spec));
    JpegSpec s;
    s.pixel = Smooth;
    s.width = 16, s.height = 8;
    s.exif = Exif(6, true);
    write("seed-exif-orientation-6.jpg", WriteJpeg(s));
    for (const Damaged& d : DamagedJpegs()) {
        if (d.bytes.size() > 64)
            write("damaged-" + slug(d.name) + ".jpg", d.bytes);
    }
}

}  // namespace
