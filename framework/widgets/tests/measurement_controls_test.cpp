// The measurement edit and the unit combo box: the cleaning of a field on
// focus loss, fixed decimals, locale-free numbers, and the offered units.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFocusEvent>

#include "framework/widgets/measurement_edit.h"
#include "framework/widgets/unit_combo_box.h"
#include "platform/testing/decimal_comma_locale.h"

namespace {

void LoseFocus(QWidget* w) {
    QFocusEvent event(QEvent::FocusOut, Qt::TabFocusReason);
    QApplication::sendEvent(w, &event);
}

TEST(MeasurementEdit, FocusLossKeepsDigitsAndTheFirstPoint) {
    struct Case {
        int decimals;
        const char* typed;  // UTF-8
        const char* shown;
    };
    const Case cases[] = {
        {3, "1.2.5 ab", "1.250"},
        {1,
         "\xE2\x88\x92"
         "4",
         "4.0"},  // a typographic minus
        {1, "-4", "4.0"},
        {1, "", "0.0"},
        {1, "..", "0.0"},
        {2, ".5", "0.50"},
        {1, "2,5", "25.0"},  // a comma is no decimal point
        {1, "1e3", "13.0"},  // nor is an exponent kept
        {0, "12.7", "13"},
        {3, "x1y2.z", "12.000"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        CMeasurementEdit edit;
        edit.SetDecimals(c.decimals);
        edit.setText(QString::fromUtf8(c.typed));
        LoseFocus(&edit);
        EXPECT_EQ(edit.text().toStdString(), c.shown);
    }
}

TEST(MeasurementEdit, ReadsTheLeadingNumber) {
    struct Case {
        const char* text;
        double value;
    };
    const Case cases[] = {
        {"2.5mm", 2.5}, {"  7", 7}, {"-3.25", -3.25}, {"abc", 0}, {"", 0}, {"1e400", 0},
    };
    CMeasurementEdit edit;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        edit.setText(c.text);
        EXPECT_DOUBLE_EQ(edit.GetValue(), c.value);
    }
}

TEST(MeasurementEdit, DecimalsRewriteTheValueAndSetValueReturnsTheOldOne) {
    CMeasurementEdit edit;
    EXPECT_EQ(edit.GetFormat(), "%0.1lf");
    EXPECT_DOUBLE_EQ(edit.SetValue(3.75), 0);
    EXPECT_EQ(edit.text().toStdString(), "3.8");
    EXPECT_EQ(edit.SetDecimals(3), 1);
    EXPECT_EQ(edit.GetFormat(), "%0.3lf");
    // The shown (rounded) value is what is printed again.
    EXPECT_EQ(edit.text().toStdString(), "3.800");
    EXPECT_DOUBLE_EQ(edit.SetValue(0.5), 3.8);
    EXPECT_EQ(edit.SetDecimals(0), 3);
    EXPECT_EQ(edit.text().toStdString(), "0");  // no decimal point; ties print as printf does
    EXPECT_EQ(edit.SetDecimals(-2), 0);
    EXPECT_EQ(edit.GetDecimals(), 0);
    // A value that is not a number is shown as 0.
    edit.SetDecimals(2);
    edit.SetValue(std::numeric_limits<double>::quiet_NaN());
    EXPECT_EQ(edit.text().toStdString(), "0.00");
}

TEST(MeasurementEdit, DecimalCommaLocaleChangesNothing) {
    platform::testing::DecimalCommaLocale locale;
    if (!locale.active())
        GTEST_SKIP() << "no German locale could be made";
    CMeasurementEdit edit;
    edit.SetDecimals(2);
    edit.SetValue(2.5);
    EXPECT_EQ(edit.text().toStdString(), "2.50");
    edit.setText("1.75");
    EXPECT_DOUBLE_EQ(edit.GetValue(), 1.75);
    edit.setText("3.126 in");
    LoseFocus(&edit);
    EXPECT_EQ(edit.text().toStdString(), "3.13");
}

TEST(UnitComboBox, OffersInchesAndMillimetersOnly) {
    CUnitComboBox box;
    EXPECT_EQ(box.GetStoredUnit(), 1);
    box.FillUnits();
    ASSERT_EQ(box.count(), 2);
    EXPECT_EQ(box.itemText(0).toStdString(), "Inches");
    EXPECT_EQ(box.itemText(1).toStdString(), "Millimeters");
    EXPECT_EQ(box.GetUnit(), 0);  // nothing selected yet

    struct Step {
        int code;
        int result;
        int unit;    // GetUnit afterwards
        int stored;  // GetStoredUnit afterwards
    };
    const Step steps[] = {
        {2, 1, 2, 2},    // "Millimeters"
        {0, -1, 2, 2},   // refused, nothing changes
        {-1, -1, 2, 2},  // refused
        {1, 0, 1, 1},    // "Inches"
        {3, -1, 0, 0},   // past the list: no selection
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.code);
        EXPECT_EQ(box.SetUnit(s.code), s.result);
        EXPECT_EQ(box.GetUnit(), s.unit);
        EXPECT_EQ(box.GetStoredUnit(), s.stored);
    }
    box.SetUnit(2);
    EXPECT_EQ(box.currentText().toStdString(), "Millimeters");
}

}  // namespace
