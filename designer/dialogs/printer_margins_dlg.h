// The "Printer Margins" dialog: the printers a user may choose (those that
// report neither an error nor an unreachable server or device), a line with
// the chosen printer's margins for the active page's paper, and the
// "Margins visible" and "Use margins" check boxes.
#pragma once

#include <QDialog>
#include <optional>
#include <string>
#include <vector>

#include "framework/units.h"
#include "platform/printers/printers.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;

class CPrinterMarginsDlg : public QDialog {
    Q_OBJECT
  public:
    // `printers` holds the listed printers with the indices of the default
    // and the selected one; `measurer` measures the margins line for
    // `paper` (the printer's default paper when there is none) named
    // `paperName`.
    CPrinterMarginsDlg(const std::vector<platform::PrinterInfo>& printers, int defaultIndex,
                       int selectedIndex, bool useMargins, bool marginsVisible,
                       platform::Printers* measurer, std::optional<PaperSize> paper,
                       const std::string& paperName, QWidget* parent = nullptr);

    // The index (in the given list) of the printer chosen; -1 when none can
    // be chosen.
    int GetChosenIndex() const;
    bool GetUseMargins() const;
    bool GetMarginsVisible() const;

    QComboBox* GetPrinterList() const { return list_; }
    QLabel* GetMarginsLine() const { return line_; }
    QCheckBox* GetMarginsVisibleBox() const { return visible_; }
    QCheckBox* GetUseMarginsBox() const { return use_; }
    QPushButton* GetOkButton() const { return ok_; }

    // The explanation at the top of the dialog.
    static const char* const kExplanation;

  private:
    void ShowMargins();

    std::vector<platform::PrinterInfo> printers_;
    std::vector<int> shown_;  // list entry -> index in printers_
    platform::Printers* measurer_;
    std::optional<PaperSize> paper_;
    std::string paperName_;
    QComboBox* list_ = nullptr;
    QLabel* line_ = nullptr;
    QCheckBox* visible_ = nullptr;
    QCheckBox* use_ = nullptr;
    QPushButton* ok_ = nullptr;
};
