// The colour swatch and the process-wide choosers it is used with.
#include <gtest/gtest.h>

#include <QMouseEvent>
#include <QSignalSpy>
#include <QTest>

#include "framework/testing/scripted_dialogs.h"
#include "framework/widgets/color_swatch.h"

TEST(ColorSwatch, StartsBlackShowsTheColourSetAndReportsClicksInside) {
    CColorSwatch swatch;
    EXPECT_EQ(swatch.GetColor(), 0u);
    swatch.SetColor(RGB(10, 20, 30));
    EXPECT_EQ(swatch.GetColor(), RGB(10, 20, 30));
    swatch.show();
    QImage image = swatch.grab().toImage();
    EXPECT_EQ(image.pixelColor(image.width() / 2, image.height() / 2), QColor(10, 20, 30));

    QSignalSpy clicks(&swatch, &CColorSwatch::clicked);
    QTest::mouseClick(&swatch, Qt::LeftButton);
    QTest::mouseClick(&swatch, Qt::RightButton);
    EXPECT_EQ(clicks.count(), 1);
}

TEST(SystemDialogs, ChoosersGoThroughTheInstalledImplementationOnly) {
    platform::ColorChoice color;
    EXPECT_FALSE(platform::ChooseColor(nullptr, color));  // nothing installed
    {
        scripted::ScriptedDialogs dialogs;
        dialogs.onColor = [](platform::ColorChoice& c) {
            c.color = RGB(1, 2, 3);
            c.custom[15] = 0x123456;
            return true;
        };
        dialogs.onDialog = [](void*) { return 7; };
        color.color = 0xFFFFFF;
        ASSERT_TRUE(platform::ChooseColor(nullptr, color));
        EXPECT_EQ(color.color, RGB(1, 2, 3));
        EXPECT_EQ(color.custom[15], 0x123456u);
        ASSERT_EQ(dialogs.colorRequests.size(), 1u);
        EXPECT_EQ(dialogs.colorRequests[0].color, 0xFFFFFFu);
        platform::FontChoice font;
        EXPECT_FALSE(platform::ChooseFont(nullptr, font));  // no answer: cancelled
        int dummy = 0;
        EXPECT_EQ(platform::RunDialog(&dummy, [](void*) { return 1; }), 7);
    }
    EXPECT_EQ(platform::GetSystemDialogs(), nullptr);
    int dummy = 0;
    EXPECT_EQ(platform::RunDialog(&dummy, [](void*) { return 3; }), 3);
}
