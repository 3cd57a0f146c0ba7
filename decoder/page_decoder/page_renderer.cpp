/*
 * Render stores the device context, the surface, the page count and the page number in fields that
 * DrawPage and DrawText read later, so it must run before either of them. It also fixes one scale
 * from page size over bitmap size, and px turns page units into pixels with it. DrawPage clears
 * the background and walks the page's instances. Only text areas add output: DrawText expands page
 * specials and converts the point size with FontSize before drawing through CDraw.
 */
#include "decoder/page_decoder/page_renderer.h"

#include <algorithm>
#include <string>

#include "engine/text_interpreter.h"
#include "platform/saturate.h"

namespace pagedecoder {

// Example: a 21000 × 29700 page in a 300 × 297 bitmap gives sx 70 and sy 100, so 100 wins and the
// page fills the height but only 210 of the 300 columns. Render refuses a zero width or height
// before this divides.
float CPageRenderer::ScaleFor(double pw, double ph, int width, int height) {
    const float sx = static_cast<float>(pw / width);
    const float sy = static_cast<float>(ph / height);
    return std::max(sx, sy);
}

int CPageRenderer::px(double v) const {
    // The division is done in long double before narrowing. At scale 100 a value of 2540 gives
    // 25.4, which becomes 25.
    const long double q = static_cast<long double>(v) / static_cast<long double>(scale_);
    return platform::SaturateCast<int>(static_cast<double>(q));
}

int CPageRenderer::FontSize(int points, int vres) const {
    // A non-positive resolution falls back to 96 so the division below never divides by zero.
    if (vres <= 0)
        vres = 96;
    // Example: 10 points gives 10*2540/72 = 352 in integer arithmetic, then 3520. At scale 10 px
    // gives 352, then 352*72/96 = 264, and 264/10 = 26.
    const long long f10 = (static_cast<long long>(points) * 2540 / 72) * 10;
    long long d = static_cast<long long>(px(static_cast<double>(f10))) * 72 / vres;
    if (d < 2)
        d = 2;
    return static_cast<int>(std::min<long long>(d / 10, 1 << 20));
}

int CPageRenderer::Render(int width, int height, platform::DC* dc, cairo_surface_t* bitmap,
                          const CPage* page, int pageCount, int pageNumber) {
    if (page == nullptr || dc == nullptr || bitmap == nullptr || width <= 0 || height <= 0)
        return 0;
    // Drawing setup is checked before any field is written, so a failed Init leaves the renderer's
    // fields as they were.
    if (!draw_.Init(dc))
        return 0;
    dc_ = dc;
    bitmap_ = bitmap;
    pageCount_ = pageCount;
    double pw = 0, ph = 0;
    page->GetSize(&pw, &ph);
    scale_ = ScaleFor(pw, ph, width, height);
    // The negated test also rejects NaN. A page of zero size gives a scale of 0, which is refused
    // here because px divides by scale_.
    if (!(scale_ > 0))
        return 0;
    draw_.SetSize(width, height);
    pageNumber_ = pageNumber;
    return DrawPage(page);
}

int CPageRenderer::DrawPage(const CPage* page) {
    if (page->useBGColor)
        draw_.Clear(page->bgColor);
    else
        draw_.Clear();
    autorotate_ = page->GetTemplate() != nullptr && page->GetTemplate()->GetAutorotate() ? 1 : 0;
    for (int i = page->GetInstanceCount() - 1; i >= 0; --i) {
        const CInstance* inst = page->GetNthInstance(i);
        if (inst == nullptr || inst->GetArea() == nullptr)
            continue;
        instance_ = i;
        switch (inst->GetArea()->GetType()) {
            case CArea::kText:
                // An area typed as text whose instance is not a CTextInstance is skipped.
                if (const auto* text = dynamic_cast<const CTextInstance*>(inst))
                    DrawText(page, text);
                break;
            case CArea::kImage:
                // Photos are decoded through the photo decoders, which the
                // renderer does not use yet: the area shows the background.
                break;
            default:
                break;
        }
    }
    return 1;
}

int CPageRenderer::DrawText(const CPage* page, const CTextInstance* inst) {
    if (!inst->text.HasContent())
        return 1;
    // Text and Fontsize are changed on this copy only, so the page's own instance keeps its stored
    // text and size.
    CTextObject text = inst->text;
    int x, y, w, h;
    inst->GetArea()->GetBBox(&x, &y, &w, &h);
    const int a = px(x), b = px(y), tw = px(w), th = px(h);
    if (text.UseBGColor) {
        platform::Brush brush(text.BGColor);
        // The sums are done in long long so that an edge past the int range saturates instead of
        // overflowing.
        const long long right = static_cast<long long>(a) + tw;
        const long long bottom = static_cast<long long>(b) + th;
        draw_.GetDC()->FillRect(platform::Rect{a, b, platform::SaturateCast<int>(double(right)),
                                               platform::SaturateCast<int>(double(bottom))},
                                &brush);
    }
    if (!text.Text.empty()) {
        const CImageInstance* linked = page->GetLinkedImageInst(inst);
        std::string result;
        // Page specials are resolved with the 1-based page number and the page count stored by
        // Render.
        CTextInterpreter::InterpretSpecials(linked, text.Text, &result, pageNumber_, pageCount_);
        text.Text = std::move(result);
        // The size comes from the instance, not from the copy.
        text.Fontsize = FontSize(inst->text.Fontsize, draw_.GetVRes());
        draw_.DrawTextA(a, b, tw, th, &text);
    }
    return 1;
}

}  // namespace pagedecoder
