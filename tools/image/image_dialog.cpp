/*
 * Builds the image area's properties dialog: four measurement fields for position and size plus a
 * unit chooser, filled from a ToolRect converted into the shown unit. Changing the unit
 * re-expresses every field through internal units, OK packs the fields and the chosen unit back
 * into rect, and RunImageProperties runs the dialog through platform::RunDialog and copies rect
 * out only when it was accepted.
 */
#include "tools/image/image_dialog.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QPushButton>
#include <QVBoxLayout>

#include "framework/widgets/measurement_edit.h"
#include "framework/widgets/unit_combo_box.h"
#include "platform/system_dialogs.h"

// rect starts as a copy of the given rectangle and is the result OnOK overwrites.
CImagePropertiesDlg::CImagePropertiesDlg(const ToolRect& r, QWidget* parent)
    : QDialog(parent), rect(r) {
    setObjectName("ImageProperties");
    setWindowTitle(tr("Image Properties"));
    auto* layout = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    const char* labels[4] = {"&XPos:", "&YPos:", "&Width:", "&Height:"};
    // The object names the tests find the fields by; this order matches the values array below and
    // OnOK's constructor arguments.
    const char* names[4] = {"XPos12000", "YPos12001", "Width1000", "Height1001"};
    for (int i = 0; i < 4; ++i) {
        edits_[i] = new CMeasurementEdit(this);
        edits_[i]->setObjectName(QString::fromLatin1(names[i]));
        edits_[i]->SetDecimals(3);
        form->addRow(tr(labels[i]), edits_[i]);
    }
    units_ = new CUnitComboBox(this);
    units_->setObjectName("Units1002");
    units_->FillUnits();
    form->addRow(tr("&Units:"), units_);
    layout->addLayout(form);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setObjectName("OK1");
    buttons->button(QDialogButtonBox::Cancel)->setObjectName("Cancel2");
    layout->addWidget(buttons);

    // The unit is set and the fields filled before the connects below, so this setup never runs
    // OnUnitChanged; shownUnit_ records the unit the values are now in.
    units_->SetUnit(rect.unit);
    shownUnit_ = units_->GetUnit();
    const double values[4] = {rect.x, rect.y, rect.width, rect.height};
    for (int i = 0; i < 4; ++i)
        edits_[i]->SetValue(ToDisplayUnits(values[i], shownUnit_));

    connect(units_, &QComboBox::currentIndexChanged, this, [this] { OnUnitChanged(); });
    connect(buttons, &QDialogButtonBox::accepted, this, [this] { OnOK(); });
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

// Each field goes back to internal units from the unit it was shown in, then out in the new unit;
// shownUnit_ then tracks the new unit for the next change.
void CImagePropertiesDlg::OnUnitChanged() {
    const int unit = units_->GetUnit();
    for (CMeasurementEdit* edit : edits_)
        edit->SetValue(ToDisplayUnits(ToInternalUnits(edit->GetValue(), shownUnit_), unit));
    shownUnit_ = unit;
}

// The fields are stored as displayed, paired with the chosen unit, not converted to internal units
// here.
void CImagePropertiesDlg::OnOK() {
    rect = ToolRect(edits_[0]->GetValue(), edits_[1]->GetValue(), edits_[2]->GetValue(),
                    edits_[3]->GetValue(), units_->GetUnit());
    accept();
}

namespace imagedlg {

// A null rect gives FALSE at once; *rect is written only when the dialog is accepted, so a
// cancelled dialog leaves it as it was.
BOOL RunImageProperties(CImageArea*, ToolRect* rect) {
    if (rect == nullptr)
        return FALSE;
    CImagePropertiesDlg dialog(*rect);
    const int result =
        platform::RunDialog(&dialog, [](void* d) { return static_cast<QDialog*>(d)->exec(); });
    if (result != QDialog::Accepted)
        return FALSE;
    *rect = dialog.rect;
    return TRUE;
}

}  // namespace imagedlg
