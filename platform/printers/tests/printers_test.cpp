// Measuring printer margins from a printer's media list (matching, default
// media, landscape turn, refusals), the per-run cache, and the reading of a
// printer's state, against a scripted print service.
#include <gtest/gtest.h>

#include "platform/printers/cups_printers.h"
#include "platform/printers/printers.h"
#include "platform/testing/fake_printers.h"

namespace {

using platform::MeasureFromMedia;
using platform::PrinterMeasurement;
using platform::PrinterMedia;
using platform::testing::FakePrinters;
using platform::testing::Media;

constexpr int kLetterW = 21590, kLetterH = 27940;
constexpr int kA4W = 21000, kA4H = 29700;
constexpr int k4x6W = 10160, k4x6H = 15240;

// A printer with distinct margins on every side of every paper; Letter is
// its default.
std::vector<PrinterMedia> PhotoPrinterMedia() {
    return {
        Media("letter", kLetterW, kLetterH, 635, 953, 318, 1270),
        Media("a4", kA4W, kA4H, 423, 635, 212, 847),
        Media("4x6", k4x6W, k4x6H, 254, 381, 127, 508),
    };
}

TEST(PrinterMeasuring, MatchesPaperOrFallsBackToTheDefaultAndTurnsLandscape) {
    struct Case {
        const char* what;
        double width, height;  // the page's paper
        const char* media;
        PrinterMeasurement expected;  // width, height, left, top, right, bottom
    };
    const Case cases[] = {
        {"letter portrait",
         kLetterW,
         kLetterH,
         "letter",
         {"", kLetterW, kLetterH, 635, 953, 318, 1270}},
        {"a4 portrait", kA4W, kA4H, "a4", {"", kA4W, kA4H, 423, 635, 212, 847}},
        // Landscape: matched by its sides whatever the orientation, measured
        // turned a quarter counter-clockwise (top -> left, left -> bottom,
        // bottom -> right, right -> top).
        {"4x6 landscape", k4x6H, k4x6W, "4x6", {"", k4x6H, k4x6W, 381, 127, 508, 254}},
        {"letter landscape",
         kLetterH,
         kLetterW,
         "letter",
         {"", kLetterH, kLetterW, 953, 318, 1270, 635}},
        // Within 1 mm on both sides still matches; just over does not.
        {"a4 off by 1 mm", kA4W + 100, kA4H - 100, "a4", {"", kA4W, kA4H, 423, 635, 212, 847}},
        {"a4 off by 1.01 mm",
         kA4W + 101,
         kA4H,
         "letter",
         {"", kLetterW, kLetterH, 635, 953, 318, 1270}},
        // A paper the printer does not offer: its default media.
        {"5x7 not offered", 12700, 17780, "letter", {"", kLetterW, kLetterH, 635, 953, 318, 1270}},
        {"zero paper", 0, 0, "letter", {"", kLetterW, kLetterH, 635, 953, 318, 1270}},
        // Not offered and landscape: the default media, turned.
        {"7x5 not offered", 17780, 12700, "letter", {"", kLetterH, kLetterW, 953, 318, 1270, 635}},
    };
    const std::vector<PrinterMedia> kinds = PhotoPrinterMedia();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto m = MeasureFromMedia(kinds, kinds[0], c.width, c.height);
        ASSERT_TRUE(m.has_value());
        EXPECT_EQ(m->media, c.media);
        EXPECT_EQ(m->width, c.expected.width);
        EXPECT_EQ(m->height, c.expected.height);
        EXPECT_EQ(m->left, c.expected.left);
        EXPECT_EQ(m->top, c.expected.top);
        EXPECT_EQ(m->right, c.expected.right);
        EXPECT_EQ(m->bottom, c.expected.bottom);
    }
}

TEST(PrinterMeasuring, MediaDescribedWiderThanLongIsUsedUpright) {
    // A 6x4 kind given in landscape, with its margins as seen in landscape.
    const std::vector<PrinterMedia> kinds = {Media("6x4", k4x6H, k4x6W, 381, 127, 508, 254)};
    auto portrait = MeasureFromMedia(kinds, std::nullopt, k4x6W, k4x6H);
    ASSERT_TRUE(portrait.has_value());
    EXPECT_EQ(portrait->width, k4x6W);
    EXPECT_EQ(portrait->height, k4x6H);
    EXPECT_EQ(portrait->left, 254);
    EXPECT_EQ(portrait->top, 381);
    EXPECT_EQ(portrait->right, 127);
    EXPECT_EQ(portrait->bottom, 508);
}

TEST(PrinterMeasuring, RefusesBrokenAnswers) {
    const PrinterMedia letter = Media("letter", kLetterW, kLetterH, 635, 953, 318, 1270);
    struct Case {
        const char* what;
        std::vector<PrinterMedia> kinds;
        std::optional<PrinterMedia> defaultMedia;
        double width, height;
    };
    std::vector<PrinterMedia> tooMany(platform::kMaxMediaKinds + 1, letter);
    std::vector<PrinterMedia> most(platform::kMaxMediaKinds, letter);
    const Case refused[] = {
        {"no media", {}, letter, kLetterW, kLetterH},
        {"more than 500 kinds", tooMany, letter, kLetterW, kLetterH},
        {"no match and no default", {letter}, std::nullopt, kA4W, kA4H},
        {"margins wider than the paper",
         {Media("x", kLetterW, kLetterH, 12000, 0, 12000, 0)},
         std::nullopt,
         kLetterW,
         kLetterH},
        {"negative margin",
         {Media("x", kLetterW, kLetterH, -5, 0, 0, 0)},
         std::nullopt,
         kLetterW,
         kLetterH},
        {"empty media", {Media("x", 0, 0, 0, 0, 0, 0)}, std::nullopt, 0, 0},
        {"paper not a number", {letter}, letter, std::numeric_limits<double>::quiet_NaN(), 1},
    };
    for (const Case& c : refused) {
        SCOPED_TRACE(c.what);
        EXPECT_FALSE(MeasureFromMedia(c.kinds, c.defaultMedia, c.width, c.height).has_value());
    }
    EXPECT_TRUE(MeasureFromMedia(most, letter, kLetterW, kLetterH).has_value());
}

TEST(PrinterMeasuring, AnswersAreKeptForTheRunUntilDropped) {
    FakePrinters printers;
    printers.Add("Photo", PhotoPrinterMedia());
    printers.Add("Office", {Media("a4", kA4W, kA4H, 500, 500, 500, 500)});

    PrinterMeasurement m;
    // Twenty pages of two papers on one printer: one question per paper.
    for (int i = 0; i < 20; ++i) {
        ASSERT_TRUE(printers.Measure("Photo", kLetterW, kLetterH, &m));
        ASSERT_TRUE(printers.Measure("Photo", k4x6H, k4x6W, &m));
    }
    EXPECT_EQ(printers.mediaCalls, 2);
    EXPECT_EQ(m.left, 381);  // the landscape answer is its own
    ASSERT_TRUE(printers.Measure("Office", kLetterW, kLetterH, &m));
    EXPECT_EQ(printers.mediaCalls, 3);
    // A printer that cannot be measured is not asked again either.
    EXPECT_FALSE(printers.Measure("Gone", kLetterW, kLetterH, &m));
    EXPECT_FALSE(printers.Measure("Gone", kLetterW, kLetterH, &m));
    EXPECT_EQ(printers.mediaCalls, 4);

    // The printer's answer changes; only a dropped cache sees it.
    printers.queues[0].media[0].left = 0;
    ASSERT_TRUE(printers.Measure("Photo", kLetterW, kLetterH, &m));
    EXPECT_EQ(m.left, 635);
    printers.DropCache();
    ASSERT_TRUE(printers.Measure("Photo", kLetterW, kLetterH, &m));
    EXPECT_EQ(m.left, 0);
}

TEST(PrinterMeasuring, ListingIsKeptUntilAskedFresh) {
    FakePrinters printers;
    printers.defaultName = "Photo";
    printers.Add("Photo", PhotoPrinterMedia());
    const platform::PrinterListing* listing = &printers.GetListing(false);
    EXPECT_TRUE(listing->ok);
    EXPECT_EQ(listing->defaultName, "Photo");
    ASSERT_EQ(listing->printers.size(), 1u);
    printers.GetListing(false);
    EXPECT_EQ(printers.listCalls, 1);
    printers.reachable = false;
    listing = &printers.GetListing(true);
    EXPECT_EQ(printers.defaultCalls, 2);
    EXPECT_FALSE(listing->ok);
    EXPECT_TRUE(listing->printers.empty());
    EXPECT_EQ(listing->defaultName, "");
}

TEST(PrinterState, ErrorsAndUnreachablePrintersAreMarked) {
    using namespace platform;
    struct Case {
        int state;
        const char* reasons;
        unsigned status;
        bool usable;
    };
    const Case cases[] = {
        {3, "none", 0, true},
        {3, "cups-missing-filter-warning", 0, true},
        {4, "media-low-report", 0, true},
        {5, "paused", kPrinterStatusStopped, true},
        {3, "toner-empty-error", kPrinterStatusError, false},
        {3, "media-low-warning,media-jam-error", kPrinterStatusError, false},
        {5, "offline-report", kPrinterStatusStopped | kPrinterStatusUnreachable, false},
        {3, "timed-out", kPrinterStatusUnreachable, false},
        {3, "", 0, true},
        {3, ",,", 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reasons);
        unsigned status = PrinterStatusFromState(c.state, c.reasons);
        EXPECT_EQ(status, c.status);
        PrinterInfo info;
        info.status = status;
        EXPECT_EQ(info.IsUsable(), c.usable);
    }
}

}  // namespace
