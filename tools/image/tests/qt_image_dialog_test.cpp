// The image area's properties dialog on the offscreen platform.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QComboBox>
#include <QTest>

#include "framework/testing/scripted_dialogs.h"
#include "framework/widgets/measurement_edit.h"
#include "tools/image/image_dialog.h"
#include "tools/image/image_tool.h"

namespace {

// Finds a named descendant of the requested type. When it is missing, a non-fatal failure naming
// it is recorded and nullptr is still returned.
template <typename T = QWidget>
T* Child(QObject* parent, const char* name) {
    T* w = parent->findChild<T*>(QString::fromLatin1(name));
    EXPECT_NE(w, nullptr) << name;
    return w;
}

TEST(ImagePropertiesDialog, ShowsTheRectangleConvertsUnitsAndReturnsItOnlyWhenConfirmed) {
    scripted::ScriptedDialogs dialogs;
    CImageArea area;  // 3 x 2 inches at (0, 0)
    ToolRect rect = area.rect;
    // The scripted handler receives the dialog, edits it and returns the dialog's result after
    // clicking OK.
    dialogs.onDialog = [](void* d) {
        auto* dialog = static_cast<QDialog*>(d);
        auto* width = Child<CMeasurementEdit>(dialog, "Width1000");
        EXPECT_EQ(width->text().toStdString(), "3.000");
        EXPECT_EQ(Child<CMeasurementEdit>(dialog, "Height1001")->text().toStdString(), "2.000");
        Child<QComboBox>(dialog, "Units1002")->setCurrentIndex(1);  // millimetres
        // 3 inches shown as 76.200 millimetres once the unit changes.
        EXPECT_EQ(width->text().toStdString(), "76.200");
        Child<CMeasurementEdit>(dialog, "YPos12001")->setText("12.5");
        auto* ok = Child<QAbstractButton>(dialog, "OK1");
        QTest::mouseClick(ok, Qt::LeftButton, {}, ok->rect().center());
        return dialog->result();
    };
    ASSERT_TRUE(imagedlg::RunImageProperties(&area, &rect));
    // The rectangle comes back in millimetre unit 2 with values scaled by 100: 12.5 becomes 1250
    // and 76.2 becomes 7620.
    EXPECT_EQ(rect.unit, 2);
    EXPECT_DOUBLE_EQ(rect.y, 1250);
    EXPECT_NEAR(rect.width, 7620, 1e-9);

    // A rejected dialog returns false and leaves the passed rectangle equal to the area's own.
    dialogs.onDialog = [](void*) { return int(QDialog::Rejected); };
    ToolRect untouched = area.rect;
    EXPECT_FALSE(imagedlg::RunImageProperties(&area, &untouched));
    EXPECT_EQ(untouched, area.rect);
}

}  // namespace
