// The image area's properties dialog: its position and size, shown and
// entered in inches or millimetres.
#pragma once

#include <QDialog>

#include "framework/units.h"
#include "platform/types.h"

class CImageArea;
class CMeasurementEdit;
class CUnitComboBox;

class CImagePropertiesDlg : public QDialog {
  public:
    explicit CImagePropertiesDlg(const ToolRect& rect, QWidget* parent = nullptr);

    // The values shown again in the newly chosen unit.
    void OnUnitChanged();
    // The rectangle read from the fields in the chosen unit (no selection:
    // real units); the dialog closes with OK.
    void OnOK();

    ToolRect rect;

  private:
    CMeasurementEdit* edits_[4] = {};
    CUnitComboBox* units_ = nullptr;
    int shownUnit_ = 0;
};

namespace imagedlg {
// The dialog as the image area's properties runner.
BOOL RunImageProperties(CImageArea* area, ToolRect* rect);
}  // namespace imagedlg
