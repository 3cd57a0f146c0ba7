// The "Grid Properties" dialog: snap to grid, grid visible, and the grid
// step's width and height in a unit of the user's choice. It works on the
// page-style manager, so the grid of every open template changes.
#pragma once

#include <QDialog>

class CMeasurementEdit;
class CPageStyleManager;
class CTemplatePage;
class CUnitComboBox;
class QCheckBox;

class CGridPropertiesDlg : public QDialog {
    Q_OBJECT
  public:
    // Least grid step: in inches, and in any other unit.
    static constexpr double kMinStepInches = 0.038;
    static constexpr double kMinStepOther = 1;

    CGridPropertiesDlg(CPageStyleManager* host, QWidget* parent = nullptr);

    // What OK does: the flags from the check boxes, the step from the edits
    // in the chosen unit, raised to the least step.
    void Apply();

    CMeasurementEdit* GetWidthEdit() const { return width_; }
    CMeasurementEdit* GetHeightEdit() const { return height_; }
    CUnitComboBox* GetUnits() const { return units_; }
    QCheckBox* GetSnapBox() const { return snap_; }
    QCheckBox* GetVisibleBox() const { return visible_; }

  private:
    // Another unit chosen: the step's display unit changes at once (its size
    // stays) and the edits show their lengths in the new unit.
    void OnUnitChanged();

    CPageStyleManager* host_;
    CMeasurementEdit* width_ = nullptr;
    CMeasurementEdit* height_ = nullptr;
    CUnitComboBox* units_ = nullptr;
    QCheckBox* snap_ = nullptr;
    QCheckBox* visible_ = nullptr;
    int shownUnit_ = 0;  // the unit the edits show their lengths in
};

// The grid command: the dialog on the host of `page` (the active page), then
// every template window is repainted, whatever the outcome.
void ShowGridProperties(QWidget* parent, CTemplatePage* page);
