// Printer margins in the Designer: the print service it asks, the query
// behind the margins dialog and the pages' margins callback, and the texts
// that show a measurement.
#pragma once

#include <optional>
#include <string>

#include "framework/units.h"
#include "platform/printers/printers.h"
#include "platform/types.h"

class CTemplatePage;
class QWidget;

// The print service the Designer asks: CUPS, unless a test installed its own.
platform::Printers& DesignerPrinters();
// Installs `printers` (null: back to CUPS, asked afresh); returns the one
// installed before (null when it was CUPS).
platform::Printers* SetDesignerPrinters(platform::Printers* printers);

// The printer-margins query: finds the printers and the default one, lets
// the user choose a printer and the two margin flags when interactive, and
// measures the chosen printer's margins for a paper.
struct PrinterMarginQuery {
    enum Status {
        kSuccess = 0,
        kNoPrinters = 1,   // the printers could not be listed (or there are none)
        kCancelled = 2,    // the user cancelled the dialog
        kNotMeasured = 3,  // the margins could not be measured
    };

    // Runs the query. In: the printer name ("" for the default printer), the
    // use-margins and margins-visible flags, the paper to measure for. Out
    // (when the dialog was confirmed): the chosen printer's name and the
    // flags as ticked; on success the paper becomes the size of the paper
    // measured and `margins` the margins (inches as display unit). On
    // failure the paper becomes 0 x 0; `status` says why.
    BOOL Query(BOOL interactive, std::string& printerName, DWORD& useMargins, DWORD& marginsVisible,
               PaperSize& paper, MarginRect& margins);

    int status = kSuccess;
    // The dialog's owner window.
    QWidget* parent = nullptr;
    // The paper the dialog's margins line is measured for and its name
    // (the active page's); without it the line shows the printer's default
    // paper.
    std::optional<PaperSize> shownPaper;
    std::string shownPaperName;
};

// The pages' margins callback is DesignerMargins (designer_app.h), made
// here: it measures the current printer's margins for the page's paper
// without a dialog and gives the page those margins as its active margins
// when "Use margins" is on and as its shown margins when "Margins visible"
// is on; all zero otherwise or when measuring fails.

// The margins command: the dialog, then on success every live page's
// margins are measured again and the pages repainted; message 61468 when
// the printers cannot be listed. `page` is the active page (its paper is
// shown in the dialog), or null.
void ShowPrinterMargins(QWidget* parent, CTemplatePage* page);

// "left 0.25 in, top 0.38 in, right 0.13 in, bottom 0.50 in": a measurement
// in the unit of `unit` (inches with two decimals, millimetres with one).
std::string MarginsLineText(const platform::PrinterMeasurement& m, int unit);
