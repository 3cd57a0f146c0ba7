// A drop-down list of the display units a user may choose for a length:
// "Inches" and "Millimeters", in unit-code order (raw internal units are never
// offered). List item i stands for unit code i + 1.
#pragma once

#include <QComboBox>

class CUnitComboBox : public QComboBox {
    Q_OBJECT
  public:
    explicit CUnitComboBox(QWidget* parent = nullptr);

    // Adds the unit names from code 1 upwards. The list is left without a
    // selection until SetUnit chooses one.
    void FillUnits();
    // Selects the item of unit `code` and stores the chosen unit; returns the
    // selected index. Codes <= 0 are refused: -1, nothing changes. A code
    // past the list clears the selection (-1, stored unit 0).
    int SetUnit(int code);
    // The unit of the selected item; 0 when nothing is selected.
    int GetUnit() const { return currentIndex() + 1; }
    // The unit stored by the last SetUnit (1 until then).
    int GetStoredUnit() const { return unit; }

  private:
    int unit = 1;
};
