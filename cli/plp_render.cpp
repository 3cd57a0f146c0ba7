// plp-render: renders pages of a layout document to PNG or PDF. It is a host
// of PageDecoder.ZPL like any image viewer: the module is loaded with dlopen
// and the pages come only through its IDP_ entry points; the bitmap blocks
// are freed with libcvplatform's global-memory functions. The engine is used
// only to read each page's physical size for PDF output and --dpi.
//
//   plp-render DOC.PLP [--page N | --all] [--width W --height H | --dpi D] -o OUT.png|OUT.pdf
#include <cairo-pdf.h>
#include <cairo.h>
#include <limits.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "decoder/idp_records.h"
#include "engine/layout_document.h"
#include "platform/global_memory.h"
#include "platform/module.h"

namespace fs = std::filesystem;

namespace {

// There is one exit code per stage that can fail: arguments, loading or initialising the decoder
// module, opening or describing the document, decoding a page or reaching a page out of range, and
// writing the output.
enum Exit {
    kOk = 0,
    kUsage = 1,
    kNoDecoder = 2,
    kCannotOpen = 3,
    kCannotRender = 4,
    kCannotWrite = 5,
};

const char kUsageText[] =
    "usage: plp-render DOC.PLP [--page N | --all] [--width W --height H | --dpi D] -o "
    "OUT.png|OUT.pdf\n"
    "  --page N          render page N (1-based; default 1, PDF: every page)\n"
    "  --all             render every page (PNG: OUT-1.png, OUT-2.png, ...)\n"
    "  --width, --height size of the image in pixels\n"
    "  --dpi D           resolution (PNG default: the page at screen resolution, 96 dpi;\n"
    "                    PDF default 300)\n";

// Prints the problem and the usage text to stderr. Callers return the result as the exit code.
int Usage(const char* problem) {
    std::fprintf(stderr, "plp-render: %s\n%s", problem, kUsageText);
    return kUsage;
}

// What an IDP_ result code means, for the user.
std::string Explain(int32_t code) {
    // The three known codes get a sentence for the user. Any other code is shown with its number.
    switch (code) {
        case IDP_ERR_FAILED:
            return "the document cannot be read, a page cannot be built, or memory or a drawing "
                   "surface cannot be had (error -1)";
        case IDP_ERR_NOT_SUPPORTED:
            return "not a layout document: the name must end in .PLP (error -6)";
        case IDP_ERR_PAGE_RANGE:
            return "page index out of range (error -9)";
        default:
            return "the page decoder failed (error " + std::to_string(code) + ")";
    }
}

// The whole text must be a decimal number inside [lo, hi]. "12abc", "" and out-of-range values
// fail and leave *out untouched. errno is cleared first, so only a range error from this strtol
// counts. strtol accepts leading blanks and a sign, so "-3" reaches the range test and fails
// there.
bool ParseInt(const char* text, long lo, long hi, int* out) {
    if (text == nullptr || *text == '\0')
        return false;
    char* end = nullptr;
    errno = 0;
    const long v = std::strtol(text, &end, 10);
    if (errno != 0 || *end != '\0' || v < lo || v > hi)
        return false;
    *out = static_cast<int>(v);
    return true;
}

// readlink does not add a terminator. The buffer keeps one byte free for it, and buf[n] sets it.
// If the link cannot be read, the current folder "." is used.
std::string ProgramFolder() {
    char buf[PATH_MAX];
    const ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
    if (n <= 0)
        return ".";
    buf[n] = '\0';
    return fs::path(buf).parent_path().string();
}

// The page decoder beside the program: <prefix>/lib/corvantis/plugins.
// CORVANTIS_PAGE_DECODER names another module file.
std::string DecoderPath() {
    // A set but empty CORVANTIS_PAGE_DECODER counts as unset.
    if (const char* env = std::getenv("CORVANTIS_PAGE_DECODER"); env != nullptr && *env != '\0')
        return env;
    return ProgramFolder() + "/../lib/corvantis/plugins/PageDecoder.ZPL";
}

// Holds the loaded module and the six IDP_ entry points resolved from it. All six must be present
// before any of them is called.
struct Decoder {
    platform::Module module;
    IDP_InitFn init = nullptr;
    IDP_OpenImageFn open = nullptr;
    IDP_GetImageInfoFn imageInfo = nullptr;
    IDP_GetPageInfoFn pageInfo = nullptr;
    IDP_PageDecodeFn decode = nullptr;
    IDP_CloseImageFn close = nullptr;

    // The steps run in order: load the module, resolve all six symbols, then call IDP_Init. A
    // missing symbol fails before IDP_Init runs. info is zeroed, and strncpy copies at most size-1
    // bytes, so both host strings stay terminated.
    bool Load(std::string* error) {
        const std::string path = DecoderPath();
        if (!module.Load(path)) {
            *error = "cannot load the page decoder " + path + ": " + module.Error();
            return false;
        }
        init = module.SymbolAs<IDP_InitFn>("IDP_Init");
        open = module.SymbolAs<IDP_OpenImageFn>("IDP_OpenImage");
        imageInfo = module.SymbolAs<IDP_GetImageInfoFn>("IDP_GetImageInfo");
        pageInfo = module.SymbolAs<IDP_GetPageInfoFn>("IDP_GetPageInfo");
        decode = module.SymbolAs<IDP_PageDecodeFn>("IDP_PageDecode");
        close = module.SymbolAs<IDP_CloseImageFn>("IDP_CloseImage");
        if (!init || !open || !imageInfo || !pageInfo || !decode || !close) {
            *error = path + " lacks an IDP_ entry point";
            return false;
        }
        IDP_InitInfo info{};
        std::strncpy(info.hostText, "plp-render", sizeof info.hostText - 1);
        std::strncpy(info.hostName, "plp-render", sizeof info.hostName - 1);
        if (init(&info) != 0) {
            *error = "the page decoder did not initialise";
            return false;
        }
        return true;
    }
};

// A decoded page as a Cairo image surface (the caller destroys it); null
// with the reason in `error`.
cairo_surface_t* DecodePage(Decoder& d, void* image, int index, int width, int height,
                            int32_t* code) {
    // The decoder hands back result.bitmap as a global-memory block, which this function always
    // frees. On a decode error it frees whatever block was returned. *code carries the IDP_ code,
    // or IDP_ERR_FAILED for failures found here.
    IDP_DecodeParams params{};
    params.pageIndex = index;
    params.width = width;
    params.height = height;
    IDP_DecodeResult result{};
    *code = d.decode(image, &params, &result);
    if (*code != 0) {
        if (result.bitmap != nullptr)
            GlobalFree(result.bitmap);
        return nullptr;
    }
    const auto* bytes = static_cast<const unsigned char*>(GlobalLock(result.bitmap));
    const size_t size = GlobalSize(result.bitmap);
    // The block is read as a 40-byte header followed by rows of 3 bytes per pixel, bottom row
    // first, each row padded to a multiple of 4 bytes. For example, width 101 gives 303 bytes, and
    // ((2424 + 31) / 32) * 4 = 304.
    const size_t stride = ((24 * static_cast<size_t>(width) + 31) / 32) * 4;
    cairo_surface_t* surface = nullptr;
    // The block must hold the header and every row for the requested width and height before any
    // pixel is read. A shorter block or a failed lock gives IDP_ERR_FAILED.
    if (bytes != nullptr && size >= 40 + stride * static_cast<size_t>(height)) {
        surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height);
        if (cairo_surface_status(surface) == CAIRO_STATUS_SUCCESS) {
            // Cairo requires a flush before its pixel memory is written directly, and mark_dirty
            // after.
            cairo_surface_flush(surface);
            unsigned char* dst = cairo_image_surface_get_data(surface);
            const int dstStride = cairo_image_surface_get_stride(surface);
            for (int y = 0; y < height; ++y) {
                // Surface row y comes from block row height-1-y. Each pixel is stored as blue,
                // green, red in the block and packed as 0xFFRRGGBB, the RGB24 layout in native
                // byte order.
                const unsigned char* s = bytes + 40 + (height - 1 - y) * stride;
                auto* row = reinterpret_cast<uint32_t*>(dst + static_cast<size_t>(y) * dstStride);
                for (int x = 0; x < width; ++x, s += 3)
                    row[x] = 0xFF000000u | (uint32_t{s[2]} << 16) | (uint32_t{s[1]} << 8) | s[0];
            }
            cairo_surface_mark_dirty(surface);
        } else {
            cairo_surface_destroy(surface);
            surface = nullptr;
            *code = IDP_ERR_FAILED;
        }
    } else {
        *code = IDP_ERR_FAILED;
    }
    // Once decoding has succeeded, the block is unlocked and freed on every path, including a
    // short block or a failed surface.
    GlobalUnlock(result.bitmap);
    GlobalFree(result.bitmap);
    return surface;
}

// Pixels for `units` (1/100 mm) at `dpi`, at least 1.
int PixelsAt(double units, double dpi) {
    // Units are 1/100 mm, so 2540 units make one inch. For example, an A4 width of 21000 at 300
    // dpi gives 21000 / 2540 * 300 = 2480.3, which rounds to 2480. The clamp to 1..100000 matches
    // the --width range.
    const double v = std::floor(units / 2540.0 * dpi + 0.5);
    return v < 1 ? 1 : v > 100000 ? 100000 : static_cast<int>(v);
}

bool EndsWithNoCase(const std::string& s, const char* suffix) {
    const size_t n = std::strlen(suffix);
    // Compares only the tail, ignoring case, so "OUT.PDF" counts as PDF.
    return s.size() >= n && strcasecmp(s.c_str() + s.size() - n, suffix) == 0;
}

class Progress {
  public:
    // Shown only when there is more than one page and stderr is a terminal. The \r makes each step
    // overwrite the same line. The trailing spaces in the final line cover the longer progress
    // text.
    explicit Progress(int total) : total_(total), shown_(total > 1 && ::isatty(2)) {}
    void Step(int done) {
        if (shown_)
            std::fprintf(stderr, "\rRendering page %d of %d...", done, total_);
    }
    ~Progress() {
        if (shown_)
            std::fprintf(stderr, "\rRendered %d pages.          \n", total_);
    }

  private:
    int total_;
    bool shown_;
};

}  // namespace

int main(int argc, char** argv) {
    std::string doc, out;
    int page = 0, width = 0, height = 0, dpi = 0;
    bool all = false;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        // Consumes the next argument. When none is left, it prints the usage itself and returns
        // null, so callers just return kUsage.
        auto value = [&](const char* what) -> const char* {
            if (i + 1 >= argc) {
                Usage((std::string(what) + " needs a value").c_str());
                return nullptr;
            }
            return argv[++i];
        };
        if (a == "--page") {
            const char* v = value("--page");
            if (v == nullptr)
                return kUsage;
            // page stays 0 when --page is not given. It is 1-based here and shifted to 0-based
            // when pages are chosen.
            if (!ParseInt(v, 1, INT_MAX, &page))
                return Usage("--page needs a page number from 1 on");
        } else if (a == "--all") {
            all = true;
        } else if (a == "--width" || a == "--height") {
            const char* v = value(a.c_str());
            if (v == nullptr)
                return kUsage;
            if (!ParseInt(v, 1, 100000, a == "--width" ? &width : &height))
                return Usage((a + " needs a number of pixels from 1 to 100000").c_str());
        } else if (a == "--dpi") {
            const char* v = value("--dpi");
            if (v == nullptr)
                return kUsage;
            if (!ParseInt(v, 1, 10000, &dpi))
                return Usage("--dpi needs a resolution from 1 to 10000");
        } else if (a == "-o") {
            const char* v = value("-o");
            if (v == nullptr)
                return kUsage;
            out = v;
        } else if (a == "-h" || a == "--help") {
            std::fputs(kUsageText, stdout);
            return kOk;
        } else if (!a.empty() && a[0] == '-') {
            return Usage(("unknown option " + a).c_str());
        } else if (doc.empty()) {
            doc = a;
        } else {
            return Usage("only one document may be given");
        }
    }
    if (doc.empty())
        return Usage("no document given");
    if (out.empty())
        return Usage("no output given (-o OUT.png or -o OUT.pdf)");
    // width and height are 0 unless given, so these tests see only the options actually passed.
    if (page > 0 && all)
        return Usage("--page and --all exclude each other");
    if ((width > 0) != (height > 0))
        return Usage("--width and --height go together");
    if (width > 0 && dpi > 0)
        return Usage("give either --width and --height or --dpi");
    const bool pdf = EndsWithNoCase(out, ".pdf");
    if (!pdf && !EndsWithNoCase(out, ".png"))
        return Usage("the output must end in .png or .pdf");

    Decoder decoder;
    std::string error;
    if (!decoder.Load(&error)) {
        std::fprintf(stderr, "plp-render: %s\n", error.c_str());
        return kNoDecoder;
    }
    // image is the decoder's opaque handle for the document. From here on, every exit passes
    // through decoder.close.
    IDP_OpenParams params{};
    params.path = doc.c_str();
    void* image = nullptr;
    int32_t code = decoder.open(&params, &image);
    if (code != 0) {
        std::fprintf(stderr, "plp-render: cannot open %s: %s\n", doc.c_str(),
                     Explain(code).c_str());
        return kCannotOpen;
    }
    IDP_ImageInfo info{};
    // info supplies the page count and a single pixel size. That size is the PNG default and the
    // fallback for page sizes.
    code = decoder.imageInfo(image, &info);
    if (code != 0) {
        std::fprintf(stderr, "plp-render: %s: %s\n", doc.c_str(), Explain(code).c_str());
        decoder.close(image);
        return kCannotOpen;
    }
    const int count = info.pageCount;

    // --page N is checked with IDP_GetPageInfo first, so an out-of-range page is reported together
    // with the page count. --all or PDF output takes every page. Otherwise only the first page is
    // rendered.
    std::vector<int> pages;
    if (page > 0) {
        IDP_PageInfo pinfo{};
        code = decoder.pageInfo(image, page - 1, &pinfo);
        if (code != 0) {
            std::fprintf(stderr, "plp-render: page %d: %s; the document has %d page%s\n", page,
                         Explain(code).c_str(), count, count == 1 ? "" : "s");
            decoder.close(image);
            return kCannotRender;
        }
        pages.push_back(page - 1);
    } else if (all || pdf) {
        for (int i = 0; i < count; ++i)
            pages.push_back(i);
    } else {
        pages.push_back(0);
    }

    // Each page's physical size through the engine (the decoder reports the
    // first page's size for every page); its size at 96 dpi when unreadable.
    CLayoutDoc layout;
    // The engine reads the document only when physical sizes matter, that is for PDF or --dpi. The
    // fallback treats the decoder's pixels as 96 dpi. For example, 816 px becomes 816 * 2540 / 96
    // = 21590 units, or 8.5 inches.
    const bool sizes = (pdf || dpi > 0) && layout.Load(doc);
    auto pageUnits = [&](int index, double* w, double* h) {
        const CPage* p = sizes ? layout.GetPage(index) : nullptr;
        if (p != nullptr) {
            p->GetSize(w, h);
        } else {
            *w = info.width * 2540.0 / 96;
            *h = info.height * 2540.0 / 96;
        }
    };

    int result = kOk;
    Progress progress(static_cast<int>(pages.size()));
    if (pdf) {
        const int pdfDpi = dpi > 0 ? dpi : 300;
        // The 612 by 792 point size is only the initial size. Each page's own size is set through
        // cairo_pdf_surface_set_size before anything is drawn on that page, which is the order
        // Cairo requires.
        cairo_surface_t* target = cairo_pdf_surface_create(out.c_str(), 612, 792);
        if (cairo_surface_status(target) != CAIRO_STATUS_SUCCESS) {
            std::fprintf(stderr, "plp-render: cannot write %s\n", out.c_str());
            cairo_surface_destroy(target);
            decoder.close(image);
            return kCannotWrite;
        }
        cairo_t* cr = cairo_create(target);
        int done = 0;
        for (int index : pages) {
            progress.Step(++done);
            double w = 0, h = 0;
            pageUnits(index, &w, &h);
            // Given --width and --height, every page is decoded at that one pixel size. Otherwise
            // the size comes from each page's physical size at pdfDpi.
            const int pw = width > 0 ? width : PixelsAt(w, pdfDpi);
            const int ph = height > 0 ? height : PixelsAt(h, pdfDpi);
            cairo_surface_t* bitmap = DecodePage(decoder, image, index, pw, ph, &code);
            if (bitmap == nullptr) {
                std::fprintf(stderr, "\nplp-render: page %d: %s\n", index + 1,
                             Explain(code).c_str());
                result = kCannotRender;
                break;
            }
            // The page size in points is units / 2540 * 72. The scale then stretches the bitmap to
            // exactly that size at any dpi. For example, 21000 units is 595.3 pt, and at 300 dpi
            // that is 595.3 / 2480 = 0.24 per pixel.
            const double wpt = w / 2540.0 * 72.0, hpt = h / 2540.0 * 72.0;
            cairo_pdf_surface_set_size(target, wpt, hpt);
            cairo_save(cr);
            cairo_scale(cr, wpt / pw, hpt / ph);
            cairo_set_source_surface(cr, bitmap, 0, 0);
            cairo_paint(cr);
            cairo_restore(cr);
            cairo_show_page(cr);
            cairo_surface_destroy(bitmap);
        }
        cairo_destroy(cr);
        // Finishing writes the file. Its status is checked afterwards, so write errors surface
        // here. After any failure the partial PDF is removed.
        cairo_surface_finish(target);
        if (result == kOk && cairo_surface_status(target) != CAIRO_STATUS_SUCCESS) {
            std::fprintf(stderr, "plp-render: cannot write %s\n", out.c_str());
            result = kCannotWrite;
        }
        cairo_surface_destroy(target);
        if (result != kOk)
            std::remove(out.c_str());
    } else {
        int done = 0;
        for (int index : pages) {
            progress.Step(++done);
            // The size comes from --width and --height when given. Otherwise it is the page's size
            // at --dpi, or else the decoder's one size for every page.
            int pw = width, ph = height;
            if (pw == 0) {
                if (dpi > 0) {
                    double w = 0, h = 0;
                    pageUnits(index, &w, &h);
                    pw = PixelsAt(w, dpi);
                    ph = PixelsAt(h, dpi);
                } else {
                    pw = info.width;
                    ph = info.height;
                }
            }
            cairo_surface_t* bitmap = DecodePage(decoder, image, index, pw, ph, &code);
            if (bitmap == nullptr) {
                std::fprintf(stderr, "plp-render: page %d: %s\n", index + 1, Explain(code).c_str());
                result = kCannotRender;
                break;
            }
            std::string file = out;
            // Numbered names are used for several pages, and for --all even with one page. For
            // example, "out/book.png" page 3 becomes "out/book-3.png".
            if (pages.size() > 1 || all) {
                const fs::path p(out);
                file = (p.parent_path() / (p.stem().string() + "-" + std::to_string(index + 1) +
                                           p.extension().string()))
                           .string();
            }
            const cairo_status_t s = cairo_surface_write_to_png(bitmap, file.c_str());
            cairo_surface_destroy(bitmap);
            if (s != CAIRO_STATUS_SUCCESS) {
                std::fprintf(stderr, "plp-render: cannot write %s: %s\n", file.c_str(),
                             cairo_status_to_string(s));
                result = kCannotWrite;
                break;
            }
        }
    }
    decoder.close(image);
    return result;
}
