// The grid dialog: what it shows, the unit change that applies at once (and
// stays on Cancel), the least grid step on OK, the flags, and the command
// and its button.
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QToolBar>

#include "designer/dialogs/grid_properties_dlg.h"
#include "designer/resource_ids.h"
#include "designer/tests/designer_test_support.h"
#include "framework/plugin_managers.h"
#include "framework/template_page.h"
#include "framework/widgets/measurement_edit.h"
#include "framework/widgets/unit_combo_box.h"

namespace {

// Fixture for the grid tests. It runs the grid command through the scripted UI hook. It reads the
// result back from the page-style manager, which holds the one grid that every template shares.
class GridPropertiesTest : public DesignerTest {
  protected:
    // Runs the grid command; `script` plays the user on the dialog and
    // returns its answer.
    void RunGrid(std::function<int(CGridPropertiesDlg*)> script) {
        // The hook is handed every dialog the frame runs. Any dialog that is not the grid dialog
        // is answered Rejected without running the script. For the grid dialog, the script's
        // return value becomes the dialog's answer.
        ui_.onDialog = [script](QDialog* dialog) {
            auto* dlg = qobject_cast<CGridPropertiesDlg*>(dialog);
            return dlg ? script(dlg) : int(QDialog::Rejected);
        };
        // OnCommand runs the dialog before it returns, so callers can check flags that the script
        // set, such as `ran`, right after RunGrid.
        frame()->OnCommand(ID_TOOLS_GRID);
    }
    // Returned by reference so a test can preset UseGrid, GridVisible and gridDim before the
    // command and read them afterwards.
    CPageStyleManager& Host() { return app_->GetManager(); }
};

// Sets the text directly and sends no key events. The dialog sees the value only when it next
// reads the edit, for example on OK or on a unit change.
void Type(CMeasurementEdit* edit, const char* text) {
    edit->setText(text);
}

// A 12.5 x 5 mm grid must show as "12.500" and "5.000" with "Millimeters" selected. The check
// boxes must mirror the two flags. The group and label captions are compared in the order
// findChildren returns them, so reordering those widgets in the dialog fails this test.
TEST_F(GridPropertiesTest, ShowsTheGridInItsUnitWithThreeDecimals) {
    ASSERT_TRUE(Start());
    ASSERT_NE(NewTemplate("Letter"), nullptr);
    // The command and its button on the arrange toolbar.
    frame()->UpdateCommandUI();
    ASSERT_TRUE(frame()->GetAction(ID_TOOLS_GRID)->isEnabled());
    EXPECT_TRUE(
        frame()->GetArrangeToolBar()->actions().contains(frame()->GetAction(ID_TOOLS_GRID)));
    // The two flags are set to opposite values, so a swapped mapping between UseGrid/snap and
    // GridVisible/visible would be caught.
    Host().UseGrid = 1;
    Host().GridVisible = 0;
    Host().gridDim = PaperSize(12.5, 5, UNIT_MILLIMETERS);
    bool ran = false;
    RunGrid([&](CGridPropertiesDlg* dlg) {
        ran = true;
        EXPECT_EQ(dlg->windowTitle().toStdString(), "Grid Properties");
        EXPECT_EQ(dlg->GetWidthEdit()->text().toStdString(), "12.500");
        EXPECT_EQ(dlg->GetHeightEdit()->text().toStdString(), "5.000");
        EXPECT_EQ(dlg->GetUnits()->currentText().toStdString(), "Millimeters");
        EXPECT_EQ(dlg->GetUnits()->count(), 2);
        EXPECT_TRUE(dlg->GetSnapBox()->isChecked());
        EXPECT_FALSE(dlg->GetVisibleBox()->isChecked());
        EXPECT_EQ(dlg->GetSnapBox()->text().toStdString(), "&Snap to grid");
        EXPECT_EQ(dlg->GetVisibleBox()->text().toStdString(), "Grid &visible");
        std::vector<std::string> groups, labels;
        for (QGroupBox* g : dlg->findChildren<QGroupBox*>())
            groups.push_back(g->title().toStdString());
        for (QLabel* l : dlg->findChildren<QLabel*>())
            labels.push_back(l->text().toStdString());
        EXPECT_EQ(groups, (std::vector<std::string>{"Settings", "Dimensions"}));
        EXPECT_EQ(labels, (std::vector<std::string>{"&Width:", "&Height:", "&Units:"}));
        // Rejected leaves the manager as it was; this test only reads the dialog.
        return int(QDialog::Rejected);
    });
    EXPECT_TRUE(ran);
}

// Each case starts from a 0.5 x 0.5 in grid with both flags off. The script picks a unit, types
// both sizes, ticks both boxes and presses OK. The grid is then read back in the chosen unit.
TEST_F(GridPropertiesTest, OkRaisesTheStepToTheLeastAndSetsTheFlags) {
    ASSERT_TRUE(Start());
    ASSERT_NE(NewTemplate("Letter"), nullptr);
    struct Case {
        int unit;
        const char* width;
        const char* height;
        double expectedWidth;  // in `unit`
        double expectedHeight;
    };
    // The least step is 0.038 in or 1 mm. For example, 0.01 in becomes 0.038 while 0.038 stays as
    // it is. In millimetres, 0.5 becomes 1. Empty, negative or non-numeric text also falls to the
    // least step, so "2.5" x "abc" gives 2.5 x 1.
    const Case cases[] = {
        {UNIT_INCHES, "0.01", "0.5", 0.038, 0.5},
        {UNIT_INCHES, "0.038", "0.25", 0.038, 0.25},
        {UNIT_MILLIMETERS, "0.5", "12", 1, 12},
        {UNIT_MILLIMETERS, "", "-3", 1, 1},  // nothing, or a negative number typed
        {UNIT_MILLIMETERS, "2.5", "abc", 2.5, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.width) + " x " + c.height);
        Host().UseGrid = 0;
        Host().GridVisible = 0;
        Host().gridDim = PaperSize(0.5, 0.5, UNIT_INCHES);
        RunGrid([&](CGridPropertiesDlg* dlg) {
            // The unit is chosen before typing, because a unit change converts whatever the edits
            // hold at that moment. Typing afterwards keeps the typed numbers in the new unit.
            dlg->GetUnits()->SetUnit(c.unit);
            Type(dlg->GetWidthEdit(), c.width);
            Type(dlg->GetHeightEdit(), c.height);
            dlg->GetSnapBox()->setChecked(true);
            dlg->GetVisibleBox()->setChecked(true);
            return int(QDialog::Accepted);
        });
        EXPECT_EQ(Host().gridDim.unit, c.unit);
        EXPECT_NEAR(Host().gridDim.GetWidth(), c.expectedWidth, 1e-9);
        EXPECT_NEAR(Host().gridDim.GetHeight(), c.expectedHeight, 1e-9);
        EXPECT_EQ(Host().UseGrid, 1u);
        EXPECT_EQ(Host().GridVisible, 1u);
    }
    // Every open template reads the one grid.
    ASSERT_NE(NewTemplate("A4"), nullptr);
    // Each open page's host is the same manager, so one grid setting governs every template.
    for (CChildFrame* child : frame()->GetChildren())
        EXPECT_EQ(child->GetView()->GetPage()->GetHost(), &Host());
}

TEST_F(GridPropertiesTest, UnitChangeAppliesAtOnceAndOnlyItSurvivesCancel) {
    ASSERT_TRUE(Start());
    ASSERT_NE(NewTemplate("Letter"), nullptr);
    Host().UseGrid = 0;
    Host().GridVisible = 1;
    // 0.5 x 0.25 in converts to 12.7 x 6.35 mm. The raw width field then holds 1270, which is
    // hundredths of a millimetre.
    Host().gridDim = PaperSize(0.5, 0.25, UNIT_INCHES);
    RunGrid([&](CGridPropertiesDlg* dlg) {
        dlg->GetUnits()->SetUnit(UNIT_MILLIMETERS);
        // At once: the step shows its size in millimetres and keeps it.
        EXPECT_EQ(Host().gridDim.unit, UNIT_MILLIMETERS);
        EXPECT_DOUBLE_EQ(Host().gridDim.width, 1270);
        EXPECT_EQ(dlg->GetWidthEdit()->text().toStdString(), "12.700");
        EXPECT_EQ(dlg->GetHeightEdit()->text().toStdString(), "6.350");
        // A typed width follows a unit change too.
        Type(dlg->GetWidthEdit(), "25.4");
        dlg->GetUnits()->SetUnit(UNIT_INCHES);
        EXPECT_EQ(dlg->GetWidthEdit()->text().toStdString(), "1.000");
        dlg->GetUnits()->SetUnit(UNIT_MILLIMETERS);
        dlg->GetSnapBox()->setChecked(true);
        dlg->GetVisibleBox()->setChecked(false);
        return int(QDialog::Rejected);
    });
    // After Cancel the manager keeps only the first conversion: the original 0.5 x 0.25 in
    // expressed in millimetres. The typed 25.4, the later unit switches and the flipped check
    // boxes are all dropped.
    EXPECT_EQ(Host().gridDim, PaperSize(12.7, 6.35, UNIT_MILLIMETERS));
    EXPECT_DOUBLE_EQ(Host().gridDim.width, 1270);
    EXPECT_DOUBLE_EQ(Host().gridDim.height, 635);
    EXPECT_EQ(Host().UseGrid, 0u);
    EXPECT_EQ(Host().GridVisible, 1u);
}

}  // namespace
