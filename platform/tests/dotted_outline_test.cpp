// Dotted outlines (the frames every area draws around itself) at several
// sizes, colours, clips and origins, against a recorded image: the dotted
// pen must keep every pixel where it is however it is drawn.
#include <gtest/gtest.h>

#include <string>

#include "platform/dc.h"
#include "platform/testing/golden_image.h"

namespace {

using platform::DC;
using platform::Rect;

const std::string kReferences = CV_TESTDATA_DIR "/outlines";
const std::string kOutput = CV_TEST_BINARY_DIR "/outlines";

// The frame of an area: four lines, each leaving out its end point, the last
// closing on the first pixel.
void Frame(DC& dc, const Rect& r) {
    dc.MoveTo(r.left, r.top);
    dc.LineTo(r.right - 1, r.top);
    dc.LineTo(r.right - 1, r.bottom);
    dc.LineTo(r.left, r.bottom);
    dc.LineTo(r.left, r.top - 1);
}

TEST(DottedOutline, PixelsMatchTheRecordedImage) {
    platform::Bitmap bitmap(360, 260);
    bitmap.Fill(RGB(255, 255, 255));
    DC dc(&bitmap);
    platform::Pen dotted(platform::PS_DOT, 1, RGB(0, 0, 0));
    platform::Pen* old = dc.SelectObject(&dotted);
    dc.SetBkMode(platform::TRANSPARENT);

    // Sizes from a single pixel up, odd and even, at odd and even corners.
    const int sizes[][2] = {{1, 1},   {2, 2},   {3, 5},    {4, 7},  {10, 10}, {11, 9},
                            {33, 17}, {64, 65}, {100, 40}, {2, 30}, {30, 2}};
    int x = 3;
    int y = 3;
    for (const auto& s : sizes) {
        if (x + s[0] + 4 > 360) {
            x = 3;
            y += 70;
        }
        Frame(dc, Rect(x, y, x + s[0], y + s[1]));
        Frame(dc, Rect(x + 1, y + 68 - s[1] % 60, x + 1 + s[0] % 60, y + 68));
        x += s[0] + 5;
    }

    // Coloured pens, and lines the other way round and along diagonals.
    for (const COLORREF color : {RGB(200, 0, 0), RGB(0, 120, 255)}) {
        platform::Pen pen(platform::PS_DOT, 1, color);
        dc.SelectObject(&pen);
        Frame(dc, Rect(200, 150 + (color & 0xFF) / 40, 260, 190));
        dc.MoveTo(350, 250);
        dc.LineTo(270, 250);
        dc.LineTo(270, 150);
        dc.LineTo(340, 200);
        dc.SelectObject(&dotted);
    }

    // Clipped to part of an outline, and with the origin moved.
    const int saved = dc.SaveDC();
    dc.IntersectClipRect(Rect(5, 145, 60, 200));
    Frame(dc, Rect(10, 150, 90, 230));
    dc.RestoreDC(saved);
    const platform::Point origin = dc.SetViewportOrg(101, 7);
    Frame(dc, Rect(0, 150, 57, 201));
    dc.SetViewportOrg(origin);

    // Gaps filled with the background colour.
    dc.SetBkMode(platform::OPAQUE);
    dc.SetBkColor(RGB(0, 200, 0));
    Frame(dc, Rect(170, 200, 215, 245));
    dc.SelectObject(old);

    EXPECT_TRUE(golden::MatchesGolden(bitmap, kReferences, "dotted_outlines", kOutput));
}

}  // namespace
