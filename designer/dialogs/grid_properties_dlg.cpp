/*
 * Builds the grid dialog from the host's UseGrid, GridVisible and gridDim, with the step shown in
 * the edits to three decimals. A unit change re-expresses whatever the edits hold in the new unit
 * and sets that unit on the host's gridDim at once. Apply writes the flags and a step raised to
 * the least size, and only when it is called. ShowGridProperties chooses the host, runs the
 * dialog, applies on OK and then repaints each child frame's view.
 */
#include "designer/dialogs/grid_properties_dlg.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QVBoxLayout>
#include <algorithm>

#include "designer/child_frame.h"
#include "designer/designer_app.h"
#include "designer/designer_ui.h"
#include "designer/main_frame.h"
#include "designer/xml_editor_view.h"
#include "framework/plugin_managers.h"
#include "framework/template_page.h"
#include "framework/widgets/measurement_edit.h"
#include "framework/widgets/unit_combo_box.h"

CGridPropertiesDlg::CGridPropertiesDlg(CPageStyleManager* host, QWidget* parent)
    : QDialog(parent), host_(host) {
    setWindowTitle("Grid Properties");
    setObjectName("GridPropertiesDialog134");
    auto* layout = new QVBoxLayout(this);

    auto* settings = new QGroupBox("Settings", this);
    auto* settingsLayout = new QVBoxLayout(settings);
    snap_ = new QCheckBox("&Snap to grid", settings);
    snap_->setObjectName("SnapToGrid1003");
    visible_ = new QCheckBox("Grid &visible", settings);
    visible_->setObjectName("GridVisible1077");
    settingsLayout->addWidget(snap_);
    settingsLayout->addWidget(visible_);
    layout->addWidget(settings);

    auto* dimensions = new QGroupBox("Dimensions", this);
    auto* form = new QFormLayout(dimensions);
    width_ = new CMeasurementEdit(dimensions);
    width_->setObjectName("Width1000");
    height_ = new CMeasurementEdit(dimensions);
    height_->setObjectName("Height1001");
    units_ = new CUnitComboBox(dimensions);
    units_->setObjectName("Units1002");
    form->addRow("&Width:", width_);
    form->addRow("&Height:", height_);
    form->addRow("&Units:", units_);
    layout->addWidget(dimensions);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);

    width_->SetDecimals(3);
    height_->SetDecimals(3);
    units_->FillUnits();
    // Without a host the controls keep their defaults and shownUnit_ stays 0.
    if (host_) {
        snap_->setChecked(host_->UseGrid != 0);
        visible_->setChecked(host_->GridVisible != 0);
        width_->SetValue(host_->gridDim.GetWidth());
        height_->SetValue(host_->gridDim.GetHeight());
        units_->SetUnit(host_->gridDim.GetUnit());
        // Records the unit the edits' numbers are in, which OnUnitChanged converts from.
        shownUnit_ = host_->gridDim.GetUnit();
    }
    // Connected only after the seeding, so SetUnit above cannot run OnUnitChanged.
    connect(units_, &QComboBox::currentIndexChanged, this, [this] { OnUnitChanged(); });
}

void CGridPropertiesDlg::OnUnitChanged() {
    const int unit = units_->GetUnit();
    // A unit of 0 or below is no choice, and the unit already shown needs no conversion; without a
    // host nothing changes.
    if (unit <= 0 || unit == shownUnit_ || !host_)
        return;
    // The host's unit changes here, before OK or Cancel, so it holds even when the dialog is then
    // cancelled and Apply never runs.
    host_->gridDim.SetUnit(unit);
    // What the edits hold (typed or not) is shown again in the new unit.
    const double width = ToInternalUnits(width_->GetValue(), shownUnit_);
    const double height = ToInternalUnits(height_->GetValue(), shownUnit_);
    // Each length goes through internal units, read in shownUnit_ and written in the new unit, so
    // its size stays while its number changes.
    width_->SetValue(ToDisplayUnits(width, unit));
    height_->SetValue(ToDisplayUnits(height, unit));
    // The next unit change converts from this unit.
    shownUnit_ = unit;
}

void CGridPropertiesDlg::Apply() {
    if (!host_)
        return;
    host_->UseGrid = snap_->isChecked() ? 1 : 0;
    host_->GridVisible = visible_->isChecked() ? 1 : 0;
    const int unit = units_->GetUnit();
    // The least step follows the unit in the combo: a width of 0.02 in inches becomes 0.038, and
    // 0.5 in any other unit becomes 1.
    const double least = unit == UNIT_INCHES ? kMinStepInches : kMinStepOther;
    // A value that is not above the least (negative, 0, not a number) is
    // raised to it.
    const double width = std::max(width_->GetValue(), least);
    const double height = std::max(height_->GetValue(), least);
    // The whole dimension is replaced, and its unit comes from the combo rather than from the old
    // gridDim.
    host_->gridDim = PaperSize(width, height, unit);
}

void ShowGridProperties(QWidget* parent, CTemplatePage* page) {
    CDesignerApp* app = CDesignerApp::Get();
    // The page's host when there is a page, else the application's manager; with neither the
    // command does nothing.
    CPageStyleManager* host = page ? page->GetHost() : nullptr;
    if (!host && app)
        host = &app->GetManager();
    if (!host)
        return;
    {
        // The dialog lives in this block only, so it is destroyed before the views repaint.
        CGridPropertiesDlg dlg(host, parent);
        if (DesignerUi::Get()->RunDialog(&dlg) == QDialog::Accepted)
            dlg.Apply();
    }
    // Repainting needs the application and its main frame; without them it is skipped.
    if (CMainFrame* frame = app ? app->GetMainFrame() : nullptr) {
        for (CChildFrame* child : frame->GetChildren())
            child->GetView()->RepaintPage();
    }
}
