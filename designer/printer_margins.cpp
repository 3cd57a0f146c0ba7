/*
 * Provides the Designer's printer-margin logic: one shared print service, a query that lists the
 * printers, can run the margins dialog and then measures margins, and two callers of that query.
 * DesignerPrinters builds a CUPS service on first use unless SetDesignerPrinters installed another
 * one. Query picks a printer by name, ignoring case, falls back to the default printer and then to
 * the first one listed, and measures it for the given paper. DesignerMargins runs the query
 * without a dialog to set one page's margins. ShowPrinterMargins runs it with the dialog and on
 * success measures and repaints every page again.
 */
#include "designer/printer_margins.h"

#include <QApplication>
#include <QCursor>
#include <charconv>
#include <cmath>
#include <memory>

#include "designer/child_frame.h"
#include "designer/designer_app.h"
#include "designer/designer_ui.h"
#include "designer/dialogs/printer_margins_dlg.h"
#include "designer/main_frame.h"
#include "designer/resource_ids.h"
#include "designer/strings.h"
#include "designer/xml_editor_view.h"
#include "framework/plugin_managers.h"
#include "framework/template_page.h"
#include "platform/ascii.h"
#include "platform/message_box.h"
#include "platform/printers/cups_printers.h"

namespace {

// An installed service takes precedence; the CUPS one is owned here and made only when first
// needed.
platform::Printers* g_printers = nullptr;  // installed by a test
std::unique_ptr<platform::CupsPrinters> g_cups;

// Both names are lowered with the ASCII helper before comparing, so "HP" and "hp" match.
bool SameName(const std::string& a, const std::string& b) {
    return platform::ascii::Lower(a) == platform::ascii::Lower(b);
}

// A non-finite value prints as zero, and if to_chars fails the text is "0". For example, 0.25 with
// 2 decimals gives "0.25" and 12.7 with 1 decimal gives "12.7".
std::string Fixed(double value, int decimals) {
    if (!std::isfinite(value))
        value = 0;
    char buf[400];
    auto [end, ec] =
        std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed, decimals);
    return ec == std::errc() ? std::string(buf, end) : std::string("0");
}

// Shows the wait cursor while it lives.
class WaitCursor {
  public:
    // Qt keeps a stack of override cursors, so the destructor undoes exactly this push on every
    // way out of the scope.
    WaitCursor() { QApplication::setOverrideCursor(QCursor(Qt::WaitCursor)); }
    ~WaitCursor() { QApplication::restoreOverrideCursor(); }
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;
};

}  // namespace

platform::Printers& DesignerPrinters() {
    if (g_printers)
        return *g_printers;
    if (!g_cups)
        g_cups = std::make_unique<platform::CupsPrinters>();
    return *g_cups;
}

// The CUPS instance is dropped even when a service is installed, so the next CUPS use starts from
// a fresh one.
platform::Printers* SetDesignerPrinters(platform::Printers* printers) {
    platform::Printers* old = g_printers;
    g_printers = printers;
    g_cups.reset();
    return old;
}

std::string MarginsLineText(const platform::PrinterMeasurement& m, int unit) {
    // Any unit other than millimetres is shown in inches. For example, 0.25 internal in inches
    // reads "0.25 in".
    const bool mm = unit == UNIT_MILLIMETERS;
    const int decimals = mm ? 1 : 2;
    const std::string suffix = mm ? " mm" : " in";
    auto length = [&](double internal) {
        return Fixed(ToDisplayUnits(internal, mm ? UNIT_MILLIMETERS : UNIT_INCHES), decimals) +
               suffix;
    };
    return "left " + length(m.left) + ", top " + length(m.top) + ", right " + length(m.right) +
           ", bottom " + length(m.bottom);
}

BOOL PrinterMarginQuery::Query(BOOL interactive, std::string& printerName, DWORD& useMargins,
                               DWORD& marginsVisible, PaperSize& paper, MarginRect& margins) {
    // The margins are cleared first so every failure return leaves them all zero.
    margins = MarginRect();
    status = kSuccess;
    platform::Printers& printers = DesignerPrinters();

    // The printers and the default one; asked afresh for the dialog, kept
    // for the pages' own questions.
    const platform::PrinterListing listing = printers.GetListing(interactive != FALSE);
    if (!listing.ok || listing.printers.empty()) {
        paper = PaperSize();
        status = kNoPrinters;
        return FALSE;
    }

    // The first match wins in both searches, and an empty default name or requested name never
    // matches.
    int defaultIndex = -1;
    int selected = -1;
    for (int i = 0; i < static_cast<int>(listing.printers.size()); ++i) {
        const std::string& name = listing.printers[i].name;
        if (defaultIndex < 0 && !listing.defaultName.empty() &&
            SameName(name, listing.defaultName)) {
            defaultIndex = i;
        }
        if (selected < 0 && !printerName.empty() && SameName(name, printerName))
            selected = i;
    }
    // When no name matched, index 0 is used as the default, and the selection then falls back to
    // that default.
    if (defaultIndex < 0)
        defaultIndex = 0;
    if (selected < 0)
        selected = defaultIndex;

    if (interactive) {
        CPrinterMarginsDlg dlg(listing.printers, defaultIndex, selected, useMargins != 0,
                               marginsVisible != 0, &printers, shownPaper, shownPaperName, parent);
        // A dialog accepted without a chosen printer counts as a cancel.
        if (DesignerUi::Get()->RunDialog(&dlg) != QDialog::Accepted || dlg.GetChosenIndex() < 0) {
            status = kCancelled;
            return FALSE;
        }
        selected = dlg.GetChosenIndex();
        // Writes back through the caller's references, so the caller's printer and flags change
        // only after a confirmed dialog.
        printerName = listing.printers[selected].name;
        useMargins = dlg.GetUseMargins() ? 1 : 0;
        marginsVisible = dlg.GetMarginsVisible() ? 1 : 0;
        // The user chose again: the printers are asked afresh from now on.
        printers.DropCache();
    }

    platform::PrinterMeasurement m;
    // Measures for the requested paper; on success the paper is replaced with the measured size,
    // in inches.
    if (!printers.Measure(listing.printers[selected].name, paper.width, paper.height, &m)) {
        paper = PaperSize();
        status = kNotMeasured;
        return FALSE;
    }
    margins.left = m.left;
    margins.top = m.top;
    margins.right = m.right;
    margins.bottom = m.bottom;
    margins.unit = UNIT_INCHES;
    paper.width = m.width;
    paper.height = m.height;
    paper.unit = UNIT_INCHES;
    return TRUE;
}

// Always returns TRUE for a page, even when measuring fails; the margins are then zero because
// `measured` is left cleared.
BOOL DesignerMargins(CTemplatePage* page) {
    if (!page)
        return FALSE;
    CDesignerApp* app = CDesignerApp::Get();
    CPageStyleManager* host = page->GetHost();
    // A page without its own host reads the flags from the application's manager.
    if (!host && app)
        host = &app->GetManager();
    // An empty name makes Query choose the default printer.
    std::string printer = app ? app->currentPrinter : std::string();
    DWORD use = host ? host->UseMargin : 0;
    DWORD visible = host ? host->ShowMargin : 0;
    PaperSize paper = page->paper;
    MarginRect measured;  // stays zero when measuring fails
    PrinterMarginQuery query;
    // The flags here are local copies, so the non-interactive query cannot change the host's
    // settings.
    query.Query(FALSE, printer, use, visible, paper, measured);
    page->activeMargins = use ? measured : MarginRect();
    page->shownMargins = visible ? measured : MarginRect();
    return TRUE;
}

void ShowPrinterMargins(QWidget* parent, CTemplatePage* page) {
    CDesignerApp* app = CDesignerApp::Get();
    if (!app)
        return;
    CPageStyleManager& manager = app->GetManager();
    PrinterMarginQuery query;
    query.parent = parent;
    if (page) {
        query.shownPaper = page->paper;
        // The last byte is forced to zero so the name is terminated even if GetPaperName fills the
        // whole buffer.
        char name[1024] = {};
        page->GetPaperName(name, sizeof name);
        name[sizeof name - 1] = '\0';
        query.shownPaperName = name;
    }
    PaperSize paper;
    MarginRect scratch;
    // The application's printer and the manager's flags are passed by reference, so a confirmed
    // dialog stores the choice there directly.
    if (query.Query(TRUE, app->currentPrinter, manager.UseMargin, manager.ShowMargin, paper,
                    scratch)) {
        WaitCursor wait;
        // Null entries are skipped; only pages that have a window are invalidated.
        for (int n = 0; n < manager.GetPageObjectCount(); ++n) {
            CTemplatePage* live = manager.GetPageObjectAt(n);
            if (!live)
                continue;
            live->UpdateMargins();
            if (live->IsWindow())
                live->Invalidate(TRUE);
        }
        if (CMainFrame* frame = app->GetMainFrame()) {
            for (CChildFrame* child : frame->GetChildren())
                child->GetView()->RepaintPage();
        }
        return;
    }
    // Only a failed listing is reported; a cancel or a failed measurement ends silently.
    if (query.status == PrinterMarginQuery::kNoPrinters) {
        DesignerUi::Get()->MessageBox(parent, LoadDesignerString(IDS_PRINTER_ERROR),
                                      platform::MB_OK | platform::MB_ICONEXCLAMATION);
    }
}
