// Page-render benchmark. Two figures, each measured against a reference in
// the same run:
//
// 1. An A4 page at 300 dpi (2480 × 3508) with a background and 20 text
//    areas, decoded through PageDecoder.ZPL's IDP_PageDecode, against a bare
//    reference that produces the same result: Cairo and Pango filling a
//    surface and drawing the same texts in the same boxes at the same pixel
//    size, then converting it to a packed 24-bit bottom-up bitmap in a global
//    memory block. Goal: ratio ≤ 1.3.
// 2. Lazy page building: opening a 500-page document and decoding its last
//    page, against opening a one-page document and decoding its page.
//    Goal: ratio ≤ 2.
//
//   cv_page_render_bench [--runs N]
#include <cairo.h>
#include <pango/pangocairo.h>
#undef TRUE
#undef FALSE
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "decoder/idp_records.h"
#include "platform/global_memory.h"
#include "platform/module.h"

namespace {

using Clock = std::chrono::steady_clock;

double Ms(Clock::duration d) {
    return std::chrono::duration<double, std::milli>(d).count();
}

// Takes the samples by value so the caller's order is kept; with an even count the two middle
// values are averaged, e.g. sorted 1, 2, 5, 9 gives (2 + 5) / 2 = 3.5.
double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// The first call is not timed, so font loading and glyph caching land outside the figures; only
// the next `runs` calls are measured and their median returned in milliseconds.
double TimeMedian(int runs, const std::function<void()>& work) {
    work();  // warm caches (fonts, glyphs)
    std::vector<double> times;
    for (int i = 0; i < runs; ++i) {
        const auto start = Clock::now();
        work();
        times.push_back(Ms(Clock::now() - start));
    }
    return Median(times);
}

constexpr int kWidth = 2480, kHeight = 3508;
constexpr int kAreas = 20;
// The low byte is red: 0xE8F0F8 gives red 0xF8, green 0xF0, blue 0xE8.
constexpr unsigned kBackground = 0xE8F0F8;  // 0x00BBGGRR

struct Box {
    int x, y, w, h;  // 1/100 mm
    std::string text;
};

// Lays the areas out in two columns of ten rows. Area i sits at column i % 2 and row i / 2, e.g. i
// = 5 gives x 10800, y 6500; the last row ends at 1000 + 9 * 2750 + 2500 = 28250, inside the 29700
// page height.
std::vector<Box> Boxes() {
    std::vector<Box> boxes;
    for (int i = 0; i < kAreas; ++i) {
        const int col = i % 2, row = i / 2;
        boxes.push_back({1000 + col * 9800, 1000 + row * 2750, 9000, 2500,
                         "Caption " + std::to_string(i + 1) +
                             ": a few words of text that wrap inside their box"});
    }
    return boxes;
}

// Emits one Tool per box, giving its position and size, and one TextInstance per box, both in box
// order. The background colour is written as a decimal integer.
std::string PageXML(const std::vector<Box>& boxes, unsigned background) {
    std::string tools, instances;
    for (size_t i = 0; i < boxes.size(); ++i) {
        const Box& b = boxes[i];
        tools += "<Group><Tool><Name>Text</Name><Properties><String id=\"XPos\">" +
                 std::to_string(b.x) + "RL</String><String id=\"YPos\">" + std::to_string(b.y) +
                 "RL</String><String id=\"Width\">" + std::to_string(b.w) +
                 "RL</String><String id=\"Height\">" + std::to_string(b.h) +
                 "RL</String></Properties></Tool></Group>\n";
        // The Area index i ties this text to the i-th tool written above, so tools and instances
        // must stay in the same order.
        instances += "<TextInstance><Int id=\"Area\">" + std::to_string(i) +
                     "</Int><Content><String id=\"Text\">" + b.text +
                     "</String><String id=\"Facename\">DejaVu Sans</String>"
                     "<Bool id=\"UseTextData\">TRUE</Bool><Int id=\"Fontsize\">12</Int>"
                     "<Int id=\"Weight\">400</Int></Content></TextInstance>\n";
    }
    return "<PageDefinition><Template><Version>1.5</Version><Page><Name>A4</Name><Properties>"
           "<String id=\"Width\">210.000000MM</String><String id=\"Height\">297.000000MM"
           "</String></Properties></Page><ToolList>" +
           tools +
           "</ToolList></Template><Background><Bool id=\"UseBGColor\">TRUE</Bool><Int "
           "id=\"Color\">" +
           std::to_string(background) + "</Int></Background>" + instances + "</PageDefinition>\n";
}

// Each page's background is offset by i % 7, so neighbouring pages differ and page 0 matches the
// one-page document. The offset stays in the red byte without carry: 0xF8 + 6 = 0xFE.
std::string Document(int pages) {
    std::string s = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<ZYNCorvantisDocument15>\n";
    const auto boxes = Boxes();
    for (int i = 0; i < pages; ++i)
        s += PageXML(boxes, kBackground + static_cast<unsigned>(i % 7));
    return s + "</ZYNCorvantisDocument15>\n";
}

// Members are initialised in declaration order, so module must stay first: the four symbol lookups
// use it. main checks the pointers for null before any call.
struct Decoder {
    platform::Module module{CV_PAGE_DECODER_MODULE};
    IDP_OpenImageFn open = module.SymbolAs<IDP_OpenImageFn>("IDP_OpenImage");
    IDP_PageDecodeFn decode = module.SymbolAs<IDP_PageDecodeFn>("IDP_PageDecode");
    IDP_CloseImageFn close = module.SymbolAs<IDP_CloseImageFn>("IDP_CloseImage");
    IDP_InitFn init = module.SymbolAs<IDP_InitFn>("IDP_Init");

    // Exits the process on a non-zero status rather than returning, so timed loops never see a
    // failed open; the returned handle goes to Decode and close.
    void* Open(const std::string& path) {
        IDP_OpenParams p{};
        p.path = path.c_str();
        void* image = nullptr;
        if (open(&p, &image) != 0) {
            std::fprintf(stderr, "cannot open %s\n", path.c_str());
            std::exit(1);
        }
        return image;
    }
    void Decode(void* image, int index, int w, int h) {
        IDP_DecodeParams p{};
        p.pageIndex = index;
        p.width = w;
        p.height = h;
        IDP_DecodeResult r{};
        if (decode(image, &p, &r) != 0) {
            std::fprintf(stderr, "decode failed\n");
            std::exit(1);
        }
        // The bitmap is released at once, so every timed decode includes producing and freeing the
        // page, and runs do not pile up memory.
        GlobalFree(r.bitmap);
    }
};

// The reference: the same page drawn with Cairo and Pango directly. The font
// size in points at 96 dpi follows the renderer's rule for 12 points.
void Reference(const std::vector<Box>& boxes) {
    // Hundredths of a millimetre per pixel, taking the larger axis: 21000 / 2480 = 8.468 beats
    // 29700 / 3508 = 8.466.
    const double scale = std::max(21000.0 / kWidth, 29700.0 / kHeight);
    const float fscale =
        std::max(static_cast<float>(21000.0 / kWidth), static_cast<float>(29700.0 / kHeight));
    // 12 points in hundredths of a millimetre, kept in tenths: 12 * 2540 / 72 truncates to 423,
    // times 10 gives 4230.
    const long long f10 = (12LL * 2540 / 72) * 10;
    // Traced: 4230 / 8.468 truncates to 499, 499 * 72 / 96 = 374, and 374 / 10 = 37 points at 96
    // dpi. The floor of 2 applies before the final division.
    const int points =
        static_cast<int>(std::max<long long>(
            static_cast<long long>(f10 / static_cast<double>(fscale)) * 72 / 96, 2)) /
        10;
    // RGB24 keeps four bytes per pixel with the top one unused; on a little-endian machine the
    // memory order is blue, green, red, unused.
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, kWidth, kHeight);
    cairo_t* cr = cairo_create(surface);
    cairo_set_source_rgb(cr, (kBackground & 0xFF) / 255.0, ((kBackground >> 8) & 0xFF) / 255.0,
                         ((kBackground >> 16) & 0xFF) / 255.0);
    cairo_paint(cr);
    PangoLayout* layout = pango_cairo_create_layout(cr);
    // At 96 dpi a point is 96 / 72 pixels, so 37 points is about 49 pixels.
    pango_cairo_context_set_resolution(pango_layout_get_context(layout), 96);
    PangoFontDescription* desc = pango_font_description_from_string("DejaVu Sans");
    pango_font_description_set_size(desc, points * PANGO_SCALE);
    pango_layout_set_font_description(layout, desc);
    pango_layout_set_wrap(layout, PANGO_WRAP_WORD);
    cairo_set_source_rgb(cr, 0, 0, 0);
    for (const Box& b : boxes) {
        // Box coordinates go from hundredths of a millimetre to pixels, truncated: x 1000 / 8.468
        // gives 118.
        const int x = static_cast<int>(b.x / scale), y = static_cast<int>(b.y / scale);
        const int w = static_cast<int>(b.w / scale), h = static_cast<int>(b.h / scale);
        cairo_save(cr);
        cairo_rectangle(cr, x, y, w, h);
        // The clip cuts wrapped lines that run past the box height, as a box of fixed size would.
        cairo_clip(cr);
        pango_layout_set_width(layout, w * PANGO_SCALE);
        pango_layout_set_text(layout, b.text.c_str(), -1);
        cairo_move_to(cr, x, y);
        pango_cairo_show_layout(cr, layout);
        cairo_restore(cr);
    }
    pango_font_description_free(desc);
    g_object_unref(layout);
    cairo_destroy(cr);
    // Flushing is needed before reading the surface's raw bytes directly.
    cairo_surface_flush(surface);
    // Rows are padded to a multiple of four bytes: (24 * 2480 + 31) / 32 * 4 = 7440, already
    // exactly 2480 * 3.
    const size_t stride = ((24 * static_cast<size_t>(kWidth) + 31) / 32) * 4;
    // Forty zeroed bytes, the size of a bitmap info header, precede the pixels.
    HGLOBAL block = GlobalAlloc(GMEM_FIXED, 40 + stride * kHeight);
    auto* bytes = static_cast<unsigned char*>(GlobalLock(block));
    std::memset(bytes, 0, 40);
    const unsigned char* src = cairo_image_surface_get_data(surface);
    const int srcStride = cairo_image_surface_get_stride(surface);
    for (int y = 0; y < kHeight; ++y) {
        const unsigned char* s = src + static_cast<size_t>(y) * srcStride;
        // Bottom-up: surface row y lands in bitmap row kHeight - 1 - y, so the top of the page is
        // written last.
        unsigned char* d = bytes + 40 + static_cast<size_t>(kHeight - 1 - y) * stride;
        // Copies three of the four bytes per pixel, dropping the unused one; blue, green and red
        // keep their order.
        for (int x = 0; x < kWidth; ++x, s += 4, d += 3) {
            d[0] = s[0];
            d[1] = s[1];
            d[2] = s[2];
        }
    }
    GlobalUnlock(block);
    GlobalFree(block);
    cairo_surface_destroy(surface);
}

}  // namespace

int main(int argc, char** argv) {
    int runs = 9;
    // The run count is read only when the arguments are exactly "--runs N".
    if (argc == 3 && std::strcmp(argv[1], "--runs") == 0)
        runs = std::max(1, std::atoi(argv[2]));
    Decoder decoder;
    if (!decoder.open || !decoder.decode || !decoder.close || !decoder.init) {
        std::fprintf(stderr, "cannot load %s\n", CV_PAGE_DECODER_MODULE);
        return 1;
    }
    IDP_InitInfo info{};
    decoder.init(&info);
    char tmpl[] = "/tmp/cv-page-bench-XXXXXX";
    const std::string dir = ::mkdtemp(tmpl);
    auto write = [&dir](const std::string& name, const std::string& text) {
        const std::string path = dir + "/" + name;
        std::ofstream(path, std::ios::binary) << text;
        return path;
    };
    const std::string one = write("one.PLP", Document(1));
    const std::string many = write("many.PLP", Document(500));

    std::printf(
        "Page render: A4 at 300 dpi (%d x %d), background and %d text areas, median of "
        "%d runs\n",
        kWidth, kHeight, kAreas, runs);
    // The document is opened once outside the timing, so this figure covers decoding the page
    // alone.
    void* image = decoder.Open(one);
    const double ours = TimeMedian(runs, [&] { decoder.Decode(image, 0, kWidth, kHeight); });
    decoder.close(image);
    const auto boxes = Boxes();
    const double bare = TimeMedian(runs, [&] { Reference(boxes); });
    std::printf("  IDP_PageDecode                    %8.1f ms\n", ours);
    std::printf("  Cairo + Pango reference           %8.1f ms\n", bare);
    std::printf("  ratio                             %8.2f   (goal <= 1.3)\n", ours / bare);

    std::printf("Lazy building: open and decode the last page at 793 x 1122, median of %d runs\n",
                3 * runs);
    // The two are timed alternately, so that load from elsewhere on the
    // machine weighs on both alike.
    auto openAndDecode = [&](const std::string& path, int index) {
        const auto start = Clock::now();
        void* im = decoder.Open(path);
        decoder.Decode(im, index, 793, 1122);
        decoder.close(im);
        return Ms(Clock::now() - start);
    };
    // One untimed pass of each, so the first timed pair does not pay for cold caches.
    openAndDecode(one, 0);
    openAndDecode(many, 499);
    std::vector<double> smallTimes, largeTimes;
    // Three times as many pairs as the first figure, each pair run one-page first.
    for (int i = 0; i < 3 * runs; ++i) {
        smallTimes.push_back(openAndDecode(one, 0));
        largeTimes.push_back(openAndDecode(many, 499));
    }
    const double small = Median(smallTimes);
    const double large = Median(largeTimes);
    std::printf("  one-page document                 %8.1f ms\n", small);
    std::printf("  500-page document, last page      %8.1f ms\n", large);
    std::printf("  ratio                             %8.2f   (goal <= 2)\n", large / small);
    // Removes both generated documents with their folder.
    std::filesystem::remove_all(dir);
    return 0;
}
