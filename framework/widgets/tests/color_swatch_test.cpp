// The colour swatch and the process-wide choosers it is used with.
#include <gtest/gtest.h>

#include <QApplication>
#include <QColorDialog>
#include <QFontDialog>
#include <QMouseEvent>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <functional>

#include "framework/testing/scripted_dialogs.h"
#include "framework/widgets/color_swatch.h"
#include "framework/widgets/qt_system_dialogs.h"

// Only the centre pixel is compared, so the frame border does not affect the result.
TEST(ColorSwatch, StartsBlackShowsTheColourSetAndReportsClicksInside) {
    CColorSwatch swatch;
    EXPECT_EQ(swatch.GetColor(), 0u);
    swatch.SetColor(RGB(10, 20, 30));
    EXPECT_EQ(swatch.GetColor(), RGB(10, 20, 30));
    swatch.show();
    QImage image = swatch.grab().toImage();
    EXPECT_EQ(image.pixelColor(image.width() / 2, image.height() / 2), QColor(10, 20, 30));

    QSignalSpy clicks(&swatch, &CColorSwatch::clicked);
    // QTest::mouseClick presses and releases at the widget's centre, which is inside the rect. The
    // right click that follows must not count, so exactly one signal is expected.
    QTest::mouseClick(&swatch, Qt::LeftButton);
    QTest::mouseClick(&swatch, Qt::RightButton);
    EXPECT_EQ(clicks.count(), 1);
}

TEST(SystemDialogs, ChoosersGoThroughTheInstalledImplementationOnly) {
    platform::ColorChoice color;
    // With no implementation installed, the chooser reports false and leaves the choice as it was.
    EXPECT_FALSE(platform::ChooseColor(nullptr, color));  // nothing installed
    {
        scripted::ScriptedDialogs dialogs;
        dialogs.onColor = [](platform::ColorChoice& c) {
            c.color = RGB(1, 2, 3);
            c.custom[15] = 0x123456;
            return true;
        };
        // The scripted answer 7 is returned by RunDialog instead of the result of the function
        // passed to it.
        dialogs.onDialog = [](void*) { return 7; };
        color.color = 0xFFFFFF;
        ASSERT_TRUE(platform::ChooseColor(nullptr, color));
        EXPECT_EQ(color.color, RGB(1, 2, 3));
        EXPECT_EQ(color.custom[15], 0x123456u);
        ASSERT_EQ(dialogs.colorRequests.size(), 1u);
        // The request is recorded as it was passed in, before onColor changed the colour.
        EXPECT_EQ(dialogs.colorRequests[0].color, 0xFFFFFFu);
        platform::FontChoice font;
        // No font handler is set, so the font chooser reports a cancel.
        EXPECT_FALSE(platform::ChooseFont(nullptr, font));  // no answer: cancelled
        int dummy = 0;
        EXPECT_EQ(platform::RunDialog(&dummy, [](void*) { return 1; }), 7);
    }
    // Leaving the block uninstalls the scripted dialogs.
    EXPECT_EQ(platform::GetSystemDialogs(), nullptr);
    int dummy = 0;
    // With nothing installed, RunDialog calls the function itself and returns its result.
    EXPECT_EQ(platform::RunDialog(&dummy, [](void*) { return 3; }), 3);
}

// The Qt choosers: what they are opened with and what they report.
namespace {

template <typename Dialog>
void WhenOpen(std::function<void(Dialog*)> act) {
    // The timer fires on the first event-loop turn, which happens inside the dialog's modal exec
    // started next, so activeModalWidget is that dialog. The ASSERT in the lambda only leaves the
    // lambda.
    QTimer::singleShot(0, [act] {
        auto* dialog = qobject_cast<Dialog*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        act(dialog);
    });
}

}  // namespace

TEST(QtSystemDialogs, TheColourChooserSetsAndReadsBackTheCustomColours) {
    QtSystemDialogs dialogs;
    platform::ColorChoice choice;
    choice.color = RGB(10, 20, 30);
    choice.custom[3] = RGB(1, 2, 3);
    WhenOpen<QColorDialog>([](QColorDialog* d) {
        EXPECT_EQ(d->currentColor(), QColor(10, 20, 30));
        EXPECT_EQ(QColorDialog::customColor(3), QColor(1, 2, 3));
        // Changing slot 5 while the dialog is open shows that slots are read back after
        // acceptance, not only the ones the caller set.
        QColorDialog::setCustomColor(5, QColor(7, 8, 9));
        d->setCurrentColor(QColor(200, 100, 50));
        d->accept();
    });
    ASSERT_TRUE(dialogs.ChooseColor(nullptr, choice));
    EXPECT_EQ(choice.color, RGB(200, 100, 50));
    EXPECT_EQ(choice.custom[3], RGB(1, 2, 3));
    EXPECT_EQ(choice.custom[5], RGB(7, 8, 9));

    // A rejected dialog returns false and leaves choice.color as it was.
    WhenOpen<QColorDialog>([](QColorDialog* d) { d->reject(); });
    EXPECT_FALSE(dialogs.ChooseColor(nullptr, choice));
    EXPECT_EQ(choice.color, RGB(200, 100, 50));
}

TEST(QtSystemDialogs, TheFontChooserStartsFromTheDescriptionAndReportsTheChoice) {
    QtSystemDialogs dialogs;
    platform::FontChoice choice;
    choice.faceName = "DejaVu Sans";
    choice.pointSizeTenths = 120;
    choice.weight = 700;
    choice.underline = true;
    choice.color = RGB(0, 0, 128);
    WhenOpen<QFontDialog>([](QFontDialog* d) {
        const QFont font = d->currentFont();
        // 120 tenths opens at 12 points, and weight 700 at QFont::Bold.
        EXPECT_EQ(font.pointSize(), 12);
        EXPECT_EQ(font.weight(), QFont::Bold);
        EXPECT_TRUE(font.underline());
        QFont chosen = font;
        chosen.setPointSize(14);
        chosen.setItalic(true);
        chosen.setUnderline(false);
        d->setCurrentFont(chosen);
        d->accept();
    });
    ASSERT_TRUE(dialogs.ChooseFont(nullptr, choice));
    EXPECT_FALSE(choice.faceName.empty());
    EXPECT_EQ(choice.pointSizeTenths, 140);
    EXPECT_TRUE(choice.italic);
    EXPECT_FALSE(choice.underline);
    // No colour was picked in the colour row, so the starting colour comes back.
    EXPECT_EQ(choice.color, RGB(0, 0, 128));  // kept when not changed
}
