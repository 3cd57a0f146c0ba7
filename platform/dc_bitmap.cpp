// Bitmaps: Cairo image surfaces with or without alpha, their pixels, and
// PNG files read and written (with the image size checked before any pixel
// memory is taken).
#include <cairo.h>
#include <glib.h>
#include <pango/pangocairo.h>
// glib defines TRUE and FALSE as macros; the platform's own constants take
// their place from here on.
#undef TRUE
#undef FALSE

#include "platform/dc.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "platform/dc_impl.h"
#include "platform/files.h"

namespace platform {

using namespace dcimpl;

// ---------------------------------------------------------------------------
// Bitmap

Bitmap::Bitmap() : surface_(MakeSurface(0, 0, false)) {}

// Starts from a null surface so that Create has nothing to destroy, then lets Create install
// either the requested surface or a 0 x 0 one.
Bitmap::Bitmap(int width, int height, bool withAlpha) : surface_(nullptr) {
    Create(width, height, withAlpha);
}

Bitmap::~Bitmap() {
    if (surface_)
        cairo_surface_destroy(surface_);
}

// The moved-from bitmap gets a fresh 0 x 0 surface rather than null, so it still answers Width,
// Height, Stride and Data as an empty bitmap would.
Bitmap::Bitmap(Bitmap&& other) noexcept : surface_(other.surface_) {
    other.surface_ = MakeSurface(0, 0, false);
}

// Swapping hands the old surface to other, whose destructor releases it.
Bitmap& Bitmap::operator=(Bitmap&& other) noexcept {
    if (this != &other) {
        std::swap(surface_, other.surface_);
    }
    return *this;
}

// The new surface is built before the old one is released, so a failed Create still leaves a valid
// 0 x 0 surface in place and returns FALSE.
BOOL Bitmap::Create(int width, int height, bool withAlpha) {
    cairo_surface_t* s = MakeSurface(width, height, withAlpha);
    BOOL ok = TRUE;
    if (!SurfaceOk(s)) {
        cairo_surface_destroy(s);
        s = MakeSurface(0, 0, withAlpha);
        ok = FALSE;
    }
    if (surface_)
        cairo_surface_destroy(surface_);
    surface_ = s;
    // MakeSurface returns a 0 x 0 surface for sizes it refuses, and SurfaceOk accepts that
    // surface. This check catches the case where a non-zero size was asked for but an empty bitmap
    // came back.
    if (width > 0 && height > 0 && IsEmpty())
        ok = FALSE;  // refused as too large
    // Opaque bitmaps start white. Bitmaps with alpha are left as Cairo created them.
    if (!withAlpha)
        Fill(RGB(255, 255, 255));
    return ok;
}

// The DC is not consulted: the result is always an opaque bitmap of the given size.
BOOL Bitmap::CreateCompatibleBitmap(const DC* dc, int width, int height) {
    (void)dc;
    return Create(width, height, false);
}

namespace {
// A read cursor over an in-memory PNG; pos only advances after a successful copy, so it never
// passes size.
struct PngReader {
    const unsigned char* data;
    std::size_t size;
    std::size_t pos;
};

cairo_status_t ReadPng(void* closure, unsigned char* out, unsigned int length) {
    auto* r = static_cast<PngReader*>(closure);
    // Comparing against the remaining bytes avoids overflow in pos + length. With size 100 and pos
    // 96, a request for 8 bytes fails whole instead of copying 4.
    if (length > r->size - r->pos)
        return CAIRO_STATUS_READ_ERROR;
    std::memcpy(out, r->data + r->pos, length);
    r->pos += length;
    return CAIRO_STATUS_SUCCESS;
}

// Takes a loaded PNG surface and turns it into a bitmap surface of ours
// (ARGB32 or RGB24), or null when it is not usable.
cairo_surface_t* AdoptPng(cairo_surface_t* png) {
    // Takes ownership of png: it is either returned as it is or destroyed, and a failed load gives
    // null.
    if (!SurfaceOk(png)) {
        if (png)
            cairo_surface_destroy(png);
        return nullptr;
    }
    cairo_format_t f = cairo_image_surface_get_format(png);
    if (f == CAIRO_FORMAT_ARGB32 || f == CAIRO_FORMAT_RGB24)
        return png;
    // Other formats are painted onto a new ARGB32 surface of the same size, after which the loaded
    // surface is released.
    int w = cairo_image_surface_get_width(png), h = cairo_image_surface_get_height(png);
    cairo_surface_t* s = MakeSurface(w, h, true);
    cairo_t* cr = cairo_create(s);
    cairo_set_source_surface(cr, png, 0, 0);
    cairo_paint(cr);
    cairo_destroy(cr);
    cairo_surface_destroy(png);
    return s;
}
}  // namespace

namespace {
// Whether a PNG's header announces a size we are willing to allocate: the
// image header chunk comes first, width and height at bytes 16 to 23.
bool PngSizeAcceptable(const unsigned char* head, std::size_t size) {
    static const unsigned char kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    // Checks the 8-byte PNG signature, then the first chunk's type at bytes 12 to 15; bytes 8 to
    // 11 hold that chunk's length.
    if (size < 24 || std::memcmp(head, kSignature, 8) != 0 ||
        std::memcmp(head + 12, "IHDR", 4) != 0)
        return false;
    // PNG stores integers big-endian, most significant byte first.
    auto be32 = [](const unsigned char* p) {
        return (std::uint32_t(p[0]) << 24) | (std::uint32_t(p[1]) << 16) |
               (std::uint32_t(p[2]) << 8) | std::uint32_t(p[3]);
    };
    const std::uint32_t w = be32(head + 16), h = be32(head + 20);
    // The product is taken in 64 bits. Each side may pass the 32767 limit on its own yet still be
    // refused by the total: 20000 x 20000 is 400,000,000 pixels, above 2^28 (268,435,456).
    return w > 0 && h > 0 && w <= std::uint32_t(kMaxSide) && h <= std::uint32_t(kMaxSide) &&
           static_cast<long long>(w) * h <= kMaxPixels;
}
}  // namespace

BOOL Bitmap::LoadPng(const void* data, std::size_t size) {
    // The size is checked from the header before Cairo decodes anything, so an oversized image
    // never reaches pixel allocation. On any failure the bitmap is replaced by an empty one.
    if (!data || !PngSizeAcceptable(static_cast<const unsigned char*>(data), size)) {
        Create(0, 0);
        return FALSE;
    }
    PngReader reader{static_cast<const unsigned char*>(data), size, 0};
    cairo_surface_t* s = AdoptPng(cairo_image_surface_create_from_png_stream(ReadPng, &reader));
    if (!s) {
        Create(0, 0);
        return FALSE;
    }
    // The old surface is released only once a usable replacement exists.
    if (surface_)
        cairo_surface_destroy(surface_);
    surface_ = s;
    return TRUE;
}

BOOL Bitmap::LoadPngFile(const std::string& path) {
    // Read through the shared reader, which refuses FIFOs and devices
    // instead of waiting on them.
    std::string data;
    if (!ReadRegularFile(path, &data, "PNG")) {
        Create(0, 0);
        return FALSE;
    }
    return LoadPng(data.data(), data.size());
}

// Flushing makes pending Cairo drawing land in memory before it is written. An empty bitmap is
// never written.
BOOL Bitmap::SavePng(const std::string& path) const {
    if (IsEmpty())
        return FALSE;
    cairo_surface_flush(surface_);
    return cairo_surface_write_to_png(surface_, path.c_str()) == CAIRO_STATUS_SUCCESS;
}

// Both bitmaps hold a reference to one surface, so drawing through either shows in both. Each
// destructor drops its own reference, and the default 0 x 0 surface is released first.
Bitmap Bitmap::Share() const {
    Bitmap shared;
    cairo_surface_destroy(shared.surface_);
    shared.surface_ = cairo_surface_reference(surface_);
    return shared;
}

// Copies row by row because the two strides may differ, and copies at most the smaller stride per
// row. MarkDirty then tells Cairo that its memory changed behind its back.
Bitmap Bitmap::Clone() const {
    Bitmap copy(Width(), Height(), HasAlpha());
    if (!copy.IsEmpty()) {
        cairo_surface_flush(surface_);
        const int rows = Height();
        const int bytes = std::min(Stride(), copy.Stride());
        for (int y = 0; y < rows; ++y) {
            std::memcpy(copy.Data() + y * copy.Stride(), Data() + y * Stride(), bytes);
        }
        copy.MarkDirty();
    }
    return copy;
}

int Bitmap::Width() const {
    return SurfaceWidth(surface_);
}
int Bitmap::Height() const {
    return SurfaceHeight(surface_);
}
bool Bitmap::HasAlpha() const {
    return SurfaceOk(surface_) && cairo_image_surface_get_format(surface_) == CAIRO_FORMAT_ARGB32;
}

// Returns the 32-bit word in native byte order, exactly as stored (premultiplied when the surface
// has alpha). Out-of-range positions give 0, and every position counts as out of range in an empty
// bitmap.
std::uint32_t Bitmap::GetRawPixel(int x, int y) const {
    if (x < 0 || y < 0 || x >= Width() || y >= Height())
        return 0;
    cairo_surface_flush(surface_);
    const unsigned char* row = cairo_image_surface_get_data(surface_) + y * Stride();
    std::uint32_t v;
    std::memcpy(&v, row + 4 * x, 4);
    return v;
}

// CLR_INVALID, rather than the raw 0, keeps an off-bitmap read distinct from a black pixel.
COLORREF Bitmap::GetPixel(int x, int y) const {
    if (x < 0 || y < 0 || x >= Width() || y >= Height())
        return CLR_INVALID;
    return FromRaw(GetRawPixel(x, y), HasAlpha());
}

BOOL Bitmap::SetPixel(int x, int y, COLORREF c) {
    if (x < 0 || y < 0 || x >= Width() || y >= Height())
        return FALSE;
    cairo_surface_flush(surface_);
    // Full alpha makes the premultiplied and plain values equal. For example, RGB(10, 20, 30) is
    // stored as 0xFF0A141E.
    std::uint32_t v = 0xFF000000u | (GetRValue(c) << 16) | (GetGValue(c) << 8) | GetBValue(c);
    std::memcpy(cairo_image_surface_get_data(surface_) + y * Stride() + 4 * x, &v, 4);
    cairo_surface_mark_dirty(surface_);
    return TRUE;
}

void Bitmap::Fill(COLORREF c) {
    if (IsEmpty())
        return;
    cairo_t* cr = cairo_create(surface_);
    // The SOURCE operator replaces pixels, alpha included, instead of blending the colour over
    // them.
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    SetColor(cr, c);
    cairo_paint(cr);
    cairo_destroy(cr);
}

// Flushes before handing out memory so the pointer shows all drawing done so far. Anyone writing
// through it must call MarkDirty afterwards.
unsigned char* Bitmap::Data() {
    if (IsEmpty())
        return nullptr;
    cairo_surface_flush(surface_);
    return cairo_image_surface_get_data(surface_);
}
const unsigned char* Bitmap::Data() const {
    if (IsEmpty())
        return nullptr;
    cairo_surface_flush(surface_);
    return cairo_image_surface_get_data(surface_);
}
// A failed surface reports stride 0, which keeps row arithmetic at offset 0.
int Bitmap::Stride() const {
    return SurfaceOk(surface_) ? cairo_image_surface_get_stride(surface_) : 0;
}
void Bitmap::MarkDirty() {
    if (SurfaceOk(surface_))
        cairo_surface_mark_dirty(surface_);
}

// ---------------------------------------------------------------------------
// A DC's pixels as PNG

BOOL DC::SavePng(const std::string& path) const {
    // Refuses to write when no surface is attached or the surface has zero area.
    if (!impl_->surface || impl_->SurfaceRect().IsEmpty())
        return FALSE;
    cairo_surface_flush(impl_->surface);
    return cairo_surface_write_to_png(impl_->surface, path.c_str()) == CAIRO_STATUS_SUCCESS;
}

}  // namespace platform
