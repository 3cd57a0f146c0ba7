#include "framework/widgets/unit_combo_box.h"

#include "framework/units.h"

CUnitComboBox::CUnitComboBox(QWidget* parent) : QComboBox(parent) {}

void CUnitComboBox::FillUnits() {
    const int before = currentIndex();
    for (int code = UNIT_INCHES; code < UNIT_COUNT; ++code)
        addItem(QString::fromLatin1(UnitName(code)));
    // A list gets its first item selected when items are added to it empty;
    // the dialogs expect no selection until they choose one.
    if (before < 0)
        setCurrentIndex(-1);
}

int CUnitComboBox::SetUnit(int code) {
    if (code <= 0)
        return -1;
    setCurrentIndex(code - 1 < count() ? code - 1 : -1);
    unit = currentIndex() + 1;
    return currentIndex();
}
