/*
 * Measures a printer's margins for a paper from the printer's media list, and keeps the print
 * service's answers for each Printers object. MeasureFromMedia turns each media kind upright. It
 * picks the first kind whose sides are within tolerance of the paper's short and long sides, else
 * the default media, refuses unsound media, and turns the margins for a landscape page.
 * Printers::Measure calls the virtual GetMedia only when its cache misses, and it caches failures
 * too. GetListing keeps one listing until asked fresh, and DropCache empties both caches.
 */
#include "platform/printers/printers.h"

#include <algorithm>
#include <cmath>

namespace platform {

namespace {

// A media whose sides are positive and whose margins leave a printable area.
bool IsSound(const PrinterMedia& m) {
    // Margins are summed in long long so that two large int margins cannot overflow. For example,
    // letter width 21590 with margins 12000 and 12000 gives 24000, which is refused.
    return m.width > 0 && m.length > 0 && m.left >= 0 && m.top >= 0 && m.right >= 0 &&
           m.bottom >= 0 && static_cast<long long>(m.left) + m.right < m.width &&
           static_cast<long long>(m.top) + m.bottom < m.length;
}

// A media described wider than long, turned upright (the inverse of the
// landscape turn below), so that every kind is compared and used in
// portrait.
PrinterMedia Upright(const PrinterMedia& m) {
    // The turn below makes a 6x4 kind with left 381, top 127, right 508 and bottom 254 an upright
    // 4x6 with top 381, left 254, bottom 508 and right 127.
    if (m.width <= m.length)
        return m;
    PrinterMedia p = m;
    p.width = m.length;
    p.length = m.width;
    p.top = m.left;
    p.left = m.bottom;
    p.bottom = m.right;
    p.right = m.top;
    return p;
}

bool Within(double a, double b) {
    return std::fabs(a - b) <= kPaperMatchTolerance;
}

}  // namespace

std::optional<PrinterMeasurement> MeasureFromMedia(const std::vector<PrinterMedia>& kinds,
                                                   const std::optional<PrinterMedia>& defaultMedia,
                                                   double paperWidth, double paperHeight) {
    // Both 500 kinds and one kind pass this check, while 501 kinds are refused.
    if (kinds.empty() || kinds.size() > static_cast<std::size_t>(kMaxMediaKinds))
        return std::nullopt;
    if (!std::isfinite(paperWidth) || !std::isfinite(paperHeight))
        return std::nullopt;
    // Sorting the sides lets a 15240 x 10160 landscape paper match the upright 4x6 kind.
    const double shortSide = std::min(paperWidth, paperHeight);
    const double longSide = std::max(paperWidth, paperHeight);
    std::optional<PrinterMedia> chosen;
    for (const PrinterMedia& kind : kinds) {
        PrinterMedia m = Upright(kind);
        // The tolerance is inclusive, so a difference of 100 matches and 101 does not. With
        // duplicate kinds, the first one wins.
        if (Within(m.width, shortSide) && Within(m.length, longSide)) {
            chosen = m;
            break;
        }
    }
    if (!chosen && defaultMedia)
        chosen = Upright(*defaultMedia);
    // Only the chosen media is checked, so an unsound matching kind yields nullopt rather than the
    // default.
    if (!chosen || !IsSound(*chosen))
        return std::nullopt;

    const PrinterMedia& m = *chosen;
    PrinterMeasurement out;
    out.media = m.name;
    // A square paper counts as portrait. Letter in landscape gives left 953, top 318, right 1270
    // and bottom 635.
    if (paperWidth > paperHeight) {
        out.width = m.length;
        out.height = m.width;
        out.left = m.top;
        out.bottom = m.left;
        out.right = m.bottom;
        out.top = m.right;
    } else {
        // The size comes from the media, not the paper, so a paper up to 1 mm off reports the
        // media's own size.
        out.width = m.width;
        out.height = m.length;
        out.left = m.left;
        out.top = m.top;
        out.right = m.right;
        out.bottom = m.bottom;
    }
    return out;
}

const PrinterListing& Printers::GetListing(bool fresh) {
    if (fresh || !listing_) {
        PrinterListing listing;
        // If GetDefaultPrinter fails, ListPrinters is not called. A failed listing is emptied and
        // still kept until the next fresh request.
        listing.ok = GetDefaultPrinter(&listing.defaultName) && ListPrinters(&listing.printers);
        if (!listing.ok) {
            listing.defaultName.clear();
            listing.printers.clear();
        }
        listing_ = std::move(listing);
    }
    return *listing_;
}

bool Printers::Measure(const std::string& printer, double paperWidth, double paperHeight,
                       PrinterMeasurement* out) {
    // The clamp keeps llround within the range of long long for huge sizes.
    if (!std::isfinite(paperWidth) || !std::isfinite(paperHeight))
        return false;
    // Papers that differ by less than a hundredth of a millimetre are one.
    const Key key{printer, std::llround(std::clamp(paperWidth, -1e15, 1e15)),
                  std::llround(std::clamp(paperHeight, -1e15, 1e15))};
    auto it = measured_.find(key);
    if (it == measured_.end()) {
        std::vector<PrinterMedia> kinds;
        std::optional<PrinterMedia> defaultMedia;
        std::optional<PrinterMeasurement> result;
        if (GetMedia(printer, &kinds, &defaultMedia))
            result = MeasureFromMedia(kinds, defaultMedia, paperWidth, paperHeight);
        // A failure is stored as nullopt, so that printer and paper are not asked again until
        // DropCache.
        it = measured_.emplace(key, std::move(result)).first;
    }
    if (!it->second)
        return false;
    // With a null out, the call only reports whether the paper can be measured.
    if (out)
        *out = *it->second;
    return true;
}

void Printers::DropCache() {
    listing_.reset();
    measured_.clear();
}

}  // namespace platform
