// CPageRenderer: draws one page of a layout document into a bitmap of the
// size a host asks for. The page is scaled with one factor so that it fits
// (the larger of the two quotients of page size over bitmap size), anchored
// at the top-left corner; the background is cleared first, then the
// instances are drawn from the last to the first, so instance 0 ends on top.
#pragma once

#include "engine/draw.h"
#include "engine/layout_document.h"
#include "platform/dc.h"

typedef struct _cairo_surface cairo_surface_t;

namespace pagedecoder {

class CPageRenderer {
  public:
    // Draws `page` into `bitmap` (the image surface `dc` draws on) at
    // width × height pixels. Non-zero on success; 0 for a missing page,
    // context or bitmap, or when the drawing object cannot be made.
    int Render(int width, int height, platform::DC* dc, cairo_surface_t* bitmap, const CPage* page,
               int pageCount, int pageNumber);

    // Page units to pixels at the current scale: truncated, computed in
    // extended precision, held to the int range.
    int px(double v) const;
    float Scale() const { return scale_; }
    // The scale for a page of pw × ph units in a bitmap of width × height
    // pixels: the larger quotient, each rounded to single precision first.
    static float ScaleFor(double pw, double ph, int width, int height);
    // The point size a text of `points` is drawn at on a device of `vres` dpi.
    int FontSize(int points, int vres) const;

  private:
    int DrawPage(const CPage* page);
    int DrawText(const CPage* page, const CTextInstance* text);

    // ---- fields, in order ----------------------------------------------------
    CDraw draw_;
    platform::DC* dc_ = nullptr;
    cairo_surface_t* bitmap_ = nullptr;
    float scale_ = 1.0f;
    int instance_ = 0;
    int pageNumber_ = 1;
    int autorotate_ = 0;
    void* palette_ = nullptr;
    int pageCount_ = 1;
};

}  // namespace pagedecoder
