/*
 * Builds the margins dialog around a copy of the printer list, offering only usable printers, with
 * shown_ mapping each combo entry back to its printer. Each change of entry runs ShowMargins,
 * which measures the chosen printer through the measurer for the given paper. It writes the
 * result, or why there is none, into the margins line. The check boxes start from the given flags,
 * and the getters read the choice and flags back after the dialog closes.
 */
#include "designer/dialogs/printer_margins_dlg.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "designer/printer_margins.h"

const char* const CPrinterMarginsDlg::kExplanation =
    "Most printers cannot print right to the edge of the paper.  Choose the target printer "
    "below and then check \"Margins visible\" to show those margins on each page you edit.  "
    "Check \"Use margins\" to prevent areas from moving outside the margins.";

CPrinterMarginsDlg::CPrinterMarginsDlg(const std::vector<platform::PrinterInfo>& printers,
                                       int defaultIndex, int selectedIndex, bool useMargins,
                                       bool marginsVisible, platform::Printers* measurer,
                                       std::optional<PaperSize> paper, const std::string& paperName,
                                       QWidget* parent)
    : QDialog(parent),
      printers_(printers),
      measurer_(measurer),
      paper_(paper),
      paperName_(paperName) {
    setWindowTitle("Printer Margins");
    setObjectName("PrinterMarginsDialog160");
    auto* layout = new QVBoxLayout(this);
    auto* text = new QLabel(kExplanation, this);
    text->setObjectName("Explanation");
    text->setWordWrap(true);
    layout->addWidget(text);

    auto* printerGroup = new QGroupBox("Printer", this);
    auto* printerLayout = new QVBoxLayout(printerGroup);
    auto* nameRow = new QHBoxLayout;
    auto* nameLabel = new QLabel("&Name:", printerGroup);
    list_ = new QComboBox(printerGroup);
    list_->setObjectName("PrinterList");
    list_->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    nameLabel->setBuddy(list_);
    nameRow->addWidget(nameLabel);
    nameRow->addWidget(list_, 1);
    printerLayout->addLayout(nameRow);
    line_ = new QLabel(printerGroup);
    line_->setObjectName("MarginsLine");
    line_->setWordWrap(true);
    printerLayout->addWidget(line_);
    layout->addWidget(printerGroup);

    auto* controlGroup = new QGroupBox("Margin control", this);
    auto* controlLayout = new QVBoxLayout(controlGroup);
    visible_ = new QCheckBox("Margins &visible", controlGroup);
    visible_->setObjectName("MarginsVisible1002");
    visible_->setChecked(marginsVisible);
    use_ = new QCheckBox("&Use margins", controlGroup);
    use_->setObjectName("UseMargins1003");
    use_->setChecked(useMargins);
    controlLayout->addWidget(visible_);
    controlLayout->addWidget(use_);
    layout->addWidget(controlGroup);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    ok_ = buttons->button(QDialogButtonBox::Ok);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);

    // Printers in error or out of reach are not offered. The selected one
    // is preselected; when it is not offered, the default; else the first.
    int preselect = -1;
    for (int i = 0; i < static_cast<int>(printers_.size()); ++i) {
        if (!printers_[i].IsUsable())
            continue;
        // The selected index wins over the default whatever their order: with printers 0 to 3
        // where 0 is unusable, default 2 and selected 3, the default first sets entry 1, then the
        // selected one sets entry 2.
        if (i == selectedIndex || (preselect < 0 && i == defaultIndex))
            preselect = static_cast<int>(shown_.size());
        shown_.push_back(i);
        list_->addItem(QString::fromStdString(printers_[i].name));
    }
    // Neither the selected nor the default printer is offered, so the first offered entry is
    // taken.
    if (preselect < 0 && !shown_.empty())
        preselect = 0;
    // Without a printer to choose there is nothing to confirm.
    ok_->setEnabled(!shown_.empty());
    // With nothing offered this is -1, and the list stays without a current entry.
    list_->setCurrentIndex(preselect);
    // Connected after preselecting, so ShowMargins runs once, by the direct call below.
    connect(list_, &QComboBox::currentIndexChanged, this, [this] { ShowMargins(); });
    ShowMargins();
}

int CPrinterMarginsDlg::GetChosenIndex() const {
    int entry = list_->currentIndex();
    // An entry outside shown_, such as -1 for an empty list, gives -1.
    return entry >= 0 && entry < static_cast<int>(shown_.size()) ? shown_[entry] : -1;
}

bool CPrinterMarginsDlg::GetUseMargins() const {
    return use_->isChecked();
}

bool CPrinterMarginsDlg::GetMarginsVisible() const {
    return visible_->isChecked();
}

void CPrinterMarginsDlg::ShowMargins() {
    const int chosen = GetChosenIndex();
    if (chosen < 0) {
        line_->setText("No printer is available.");
        return;
    }
    platform::PrinterMeasurement m;
    // Without a paper, Measure is given 0 for both sizes.
    const double width = paper_ ? paper_->width : 0;
    const double height = paper_ ? paper_->height : 0;
    // A missing measurer or a failed measurement leaves the line saying the margins cannot be
    // read.
    if (!measurer_ || !measurer_->Measure(printers_[chosen].name, width, height, &m)) {
        line_->setText("The margins of this printer cannot be read.");
        return;
    }
    // The line is written in the paper's unit, or in inches without a paper.
    const int unit = paper_ ? paper_->unit : UNIT_INCHES;
    const std::string what =
        paper_ ? "Margins for " + paperName_ : std::string("Margins for the printer's paper");
    // A paper named A4, for example, gives "Margins for A4: " followed by MarginsLineText's text.
    line_->setText(QString::fromStdString(what + ": " + MarginsLineText(m, unit)));
}
