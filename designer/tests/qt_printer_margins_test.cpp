// Printer margins in the Designer: the query's status codes, the margins
// dialog and its command, the pages' margins callback, the settings kept,
// with a scripted print service, with no print server at all, and with a
// private cupsd serving PPD queues.
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QPushButton>
#include <QToolBar>

#include "designer/dialogs/printer_margins_dlg.h"
#include "designer/printer_margins.h"
#include "designer/resource_ids.h"
#include "designer/settings.h"
#include "designer/strings.h"
#include "designer/tests/designer_test_support.h"
#include "framework/template_page.h"
#include "framework/template_tool.h"
#include "platform/testing/fake_printers.h"
#include "platform/testing/private_cupsd.h"

namespace {

using platform::testing::FakePrinters;
using platform::testing::Media;

// Paper sizes in hundredths of a millimetre: Letter is 215.90 x 279.40 mm and A4 is 210.00 x
// 297.00 mm.
constexpr int kLetterW = 21590, kLetterH = 27940;
constexpr int kA4W = 21000, kA4H = 29700;

// What the scripted margins dialog saw and does.
struct MarginsAnswer {
    bool accept = true;
    std::string choose;  // "" keeps the preselected printer
    bool visible = false;
    bool use = false;

    // Set only when the margins dialog itself was shown, so a test can tell whether the command
    // got as far as the dialog.
    bool ran = false;
    std::vector<std::string> entries;
    std::string preselected;
    // Read after `choose` is applied, so it describes the printer chosen rather than the one
    // preselected.
    std::string line;
};

// Returns null for a null child, so a single ASSERT after it covers both a failed template and a
// missing page.
CTemplatePage* PageOf(CChildFrame* child) {
    return child ? child->GetView()->GetPage() : nullptr;
}

// Builds a MarginRect in the order left, top, right, bottom.
MarginRect Margins(double l, double t, double r, double b) {
    MarginRect m;
    m.left = l;
    m.top = t;
    m.right = r;
    m.bottom = b;
    return m;
}

// Photo's margins for Letter and Office's for A4 (hundredths of a mm).
const MarginRect kPhotoLetter = Margins(635, 953, 318, 1270);
const MarginRect kOfficeA4 = Margins(500, 600, 700, 800);

// Fixture that swaps in a fake print service with five queues for each test. TearDown runs the
// base teardown while the fake is still installed, and only then restores the previous printer
// source.
class PrinterMarginsTest : public DesignerTest {
  protected:
    // Queue setup: Photo has two media and Office is the default. Jammed reports an error and Away
    // is unreachable; neither is offered in the dialog. Broken is offered, but with `answers`
    // false its margins cannot be read.
    void SetUp() override {
        DesignerTest::SetUp();
        fake_.defaultName = "Office";
        fake_.Add("Photo", {Media("letter", kLetterW, kLetterH, 635, 953, 318, 1270),
                            Media("4x6", 10160, 15240, 254, 381, 127, 508)});
        fake_.Add("Jammed", {Media("letter", kLetterW, kLetterH, 0, 0, 0, 0)},
                  platform::kPrinterStatusError);
        fake_.Add("Office", {Media("a4", kA4W, kA4H, 500, 600, 700, 800)});
        fake_.Add("Away", {Media("a4", kA4W, kA4H, 0, 0, 0, 0)},
                  platform::kPrinterStatusUnreachable);
        fake_.Add("Broken", {Media("a4", kA4W, kA4H, 0, 0, 0, 0)}).answers = false;
        // SetDesignerPrinters returns the source it replaces, which TearDown puts back. The fake
        // is a fixture member, so it lives as long as the test does.
        previousPrinters_ = SetDesignerPrinters(&fake_);
    }
    void TearDown() override {
        DesignerTest::TearDown();
        SetDesignerPrinters(previousPrinters_);
    }

    // The margins dialog answers as `answer` says and records what it showed.
    void AnswerMarginsDialog(MarginsAnswer* answer) {
        // The lambda keeps only the pointer, so the MarginsAnswer must live until the command
        // returns. Because the pointer is shared, changing the answer later changes how the next
        // run answers without installing the hook again.
        ui_.onDialog = [answer](QDialog* dialog) {
            auto* dlg = qobject_cast<CPrinterMarginsDlg*>(dialog);
            if (!dlg)
                return int(QDialog::Rejected);
            answer->ran = true;
            QComboBox* list = dlg->GetPrinterList();
            answer->entries.clear();
            for (int i = 0; i < list->count(); ++i)
                answer->entries.push_back(list->itemText(i).toStdString());
            answer->preselected = list->currentText().toStdString();
            if (!answer->choose.empty())
                list->setCurrentIndex(list->findText(QString::fromStdString(answer->choose)));
            // Read after the selection change, because the margins line follows the selected
            // printer.
            answer->line = dlg->GetMarginsLine()->text().toStdString();
            dlg->GetMarginsVisibleBox()->setChecked(answer->visible);
            dlg->GetUseMarginsBox()->setChecked(answer->use);
            return int(answer->accept ? QDialog::Accepted : QDialog::Rejected);
        };
    }

    // True if any message box so far carried the printer-error string. Used to assert that
    // measuring was not reported as failing.
    bool MarginsBoxShown() const {
        for (const auto& box : ui_.boxes) {
            if (box.text == LoadDesignerString(IDS_PRINTER_ERROR))
                return true;
        }
        return false;
    }

    FakePrinters fake_;
    platform::Printers* previousPrinters_ = nullptr;
};

// Status codes: 0 means measured, 1 means no server or no printers (the dialog is never shown), 2
// means cancelled, and 3 means a printer was chosen but could not be measured. Query returns TRUE
// only for status 0.
TEST_F(PrinterMarginsTest, QueryStatusCodes) {
    ASSERT_TRUE(Start());
    struct Case {
        const char* what;
        bool reachable;
        bool printers;
        BOOL interactive;
        bool accept;
        const char* choose;
        int status;
        const char* nameAfter;
        DWORD useAfter;
        DWORD visibleAfter;
        MarginRect margins;
    };
    // The default MarginRect. Every non-zero status, including a cancel, expects it in place of
    // the 1, 2, 3, 4 passed in.
    const MarginRect zero;
    // The flags start as use 0 and visible 1, and the dialog answers use 1 and visible 0. They
    // flip only when the dialog was accepted: in "not measured" as well as "chosen".
    // Non-interactive and cancelled queries keep the given name and flags.
    const Case cases[] = {
        {"no server", false, true, TRUE, true, "", 1, "Photo", 0, 1, zero},
        {"no printers", true, false, FALSE, true, "", 1, "Photo", 0, 1, zero},
        {"cancelled", true, true, TRUE, false, "Office", 2, "Photo", 0, 1, zero},
        // The name and flags chosen stay chosen when measuring then fails.
        {"not measured", true, true, TRUE, true, "Broken", 3, "Broken", 1, 0, zero},
        {"chosen", true, true, TRUE, true, "Photo", 0, "Photo", 1, 0, kPhotoLetter},
        {"named without dialog", true, true, FALSE, true, "", 0, "Photo", 0, 1, kPhotoLetter},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Works on a copy, so switching off reachability or clearing queues does not leak into
        // later cases. The fixture's fake is installed again after the loop.
        FakePrinters printers = fake_;
        printers.reachable = c.reachable;
        if (!c.printers)
            printers.queues.clear();
        SetDesignerPrinters(&printers);
        MarginsAnswer answer;
        answer.accept = c.accept;
        answer.choose = c.choose;
        answer.use = true;
        answer.visible = false;
        AnswerMarginsDialog(&answer);

        PrinterMarginQuery query;
        std::string name = "Photo";
        DWORD use = 0, visible = 1;
        PaperSize paper(8.5, 11, UNIT_INCHES);
        MarginRect margins = Margins(1, 2, 3, 4);
        BOOL result = query.Query(c.interactive, name, use, visible, paper, margins);
        EXPECT_EQ(query.status, c.status);
        EXPECT_EQ(result, c.status == 0 ? TRUE : FALSE);
        // The dialog runs only for interactive queries that got past the server and printer checks
        // (status 1).
        EXPECT_EQ(answer.ran, c.interactive && c.status != 1);
        EXPECT_EQ(name, c.nameAfter);
        EXPECT_EQ(use, c.useAfter);
        EXPECT_EQ(visible, c.visibleAfter);
        EXPECT_EQ(margins, c.margins);
        // On success the paper stays as given, 8.5 x 11 in. On failures other than a cancel it is
        // zeroed. After a cancel it is not checked.
        if (c.status == 0) {
            EXPECT_EQ(paper, PaperSize(8.5, 11, UNIT_INCHES));  // the paper measured
        } else if (c.status != 2) {
            EXPECT_EQ(paper.width, 0);
            EXPECT_EQ(paper.height, 0);
        }
    }
    SetDesignerPrinters(&fake_);
}

// Without the dialog, the printer is the one named, matched without regard to case. Failing that
// it is the default, also matched without regard to case, and failing that the first listed. The
// caller's name string is never rewritten.
TEST_F(PrinterMarginsTest, QueryChoosesThePrinterByNameOrTheDefault) {
    ASSERT_TRUE(Start());
    struct Case {
        const char* given;
        const char* defaultName;
        MarginRect expected;
    };
    const Case cases[] = {
        {"photo", "Office", kPhotoLetter},  // names compare without regard to case
        {"Gone", "Office", kOfficeA4},      // an unknown printer: the default one
        {"", "OFFICE", kOfficeA4},
        {"", "Gone", kPhotoLetter},  // no default among them: the first listed
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.given) + "/" + c.defaultName);
        fake_.defaultName = c.defaultName;
        // Clears the fake's cached answers so each case sees the default name set just above.
        fake_.DropCache();
        PrinterMarginQuery query;
        std::string name = c.given;
        DWORD use = 1, visible = 1;
        PaperSize paper(8.5, 11, UNIT_INCHES);
        MarginRect margins;
        EXPECT_TRUE(query.Query(FALSE, name, use, visible, paper, margins));
        EXPECT_EQ(margins, c.expected);
        EXPECT_EQ(name, c.given);
    }
}

// Checks the dialog's captions, its offered list and its margins line for the active Letter page.
// It also checks that the explanation text and the "&Name:" label appear among the dialog texts
// the UI gathered.
TEST_F(PrinterMarginsTest, DialogTextsListAndMarginsLine) {
    ASSERT_TRUE(Start());
    NewTemplate("Letter");
    // Makes Photo the preselected entry, since it is the current printer and is offered.
    app_->currentPrinter = "Photo";
    MarginsAnswer answer;
    answer.accept = false;
    CPrinterMarginsDlg* seen = nullptr;
    std::vector<std::string> lines;
    ui_.onDialog = [&](QDialog* dialog) {
        auto* dlg = qobject_cast<CPrinterMarginsDlg*>(dialog);
        if (!dlg)
            return int(QDialog::Rejected);
        seen = dlg;
        EXPECT_EQ(dlg->windowTitle().toStdString(), "Printer Margins");
        EXPECT_EQ(dlg->GetMarginsVisibleBox()->text().toStdString(), "Margins &visible");
        EXPECT_EQ(dlg->GetUseMarginsBox()->text().toStdString(), "&Use margins");
        std::vector<std::string> groups;
        for (QGroupBox* g : dlg->findChildren<QGroupBox*>())
            groups.push_back(g->title().toStdString());
        EXPECT_EQ(groups, (std::vector<std::string>{"Printer", "Margin control"}));
        QComboBox* list = dlg->GetPrinterList();
        // Printers in error or out of reach are not offered.
        std::vector<std::string> entries;
        for (int i = 0; i < list->count(); ++i)
            entries.push_back(list->itemText(i).toStdString());
        EXPECT_EQ(entries, (std::vector<std::string>{"Photo", "Office", "Broken"}));
        EXPECT_EQ(list->currentText().toStdString(), "Photo");
        // Worked line for Photo on Letter: 635, 953, 318 and 1270 hundredths of a millimetre are
        // 0.250, 0.375, 0.125 and 0.500 in, shown to two decimals. Office's A4 margins of 500,
        // 600, 700 and 800 become 0.20, 0.24, 0.28 and 0.31.
        lines.push_back(dlg->GetMarginsLine()->text().toStdString());
        // Changing the selection rewrites the margins line at once, while the dialog is still
        // open.
        list->setCurrentIndex(list->findText("Office"));
        lines.push_back(dlg->GetMarginsLine()->text().toStdString());
        list->setCurrentIndex(list->findText("Broken"));
        lines.push_back(dlg->GetMarginsLine()->text().toStdString());
        return int(QDialog::Rejected);
    };
    frame()->OnCommand(ID_TOOLS_MARGINS);
    ASSERT_NE(seen, nullptr);
    const std::string text = CPrinterMarginsDlg::kExplanation;
    EXPECT_EQ(text,
              "Most printers cannot print right to the edge of the paper.  Choose the target "
              "printer below and then check \"Margins visible\" to show those margins on each "
              "page you edit.  Check \"Use margins\" to prevent areas from moving outside the "
              "margins.");
    EXPECT_NE(std::find(ui_.dialogTexts.begin(), ui_.dialogTexts.end(), text),
              ui_.dialogTexts.end());
    EXPECT_NE(std::find(ui_.dialogTexts.begin(), ui_.dialogTexts.end(), "&Name:"),
              ui_.dialogTexts.end());
    // The chosen printer's margins for the active page's paper; Office has
    // no Letter paper and is measured on its own (A4).
    EXPECT_EQ(lines,
              (std::vector<std::string>{
                  "Margins for Letter: left 0.25 in, top 0.38 in, right 0.13 in, bottom 0.50 in",
                  "Margins for Letter: left 0.20 in, top 0.24 in, right 0.28 in, bottom 0.31 in",
                  "The margins of this printer cannot be read."}));
}

// Preselection order: the current printer if it is offered (case ignored), else the default if
// offered, else the first entry offered. A cancelled command leaves currentPrinter unchanged in
// every case.
TEST_F(PrinterMarginsTest, PreselectionFollowsTheCurrentPrinterThenTheDefault) {
    ASSERT_TRUE(Start());
    NewTemplate("Letter");
    struct Case {
        const char* current;
        const char* defaultName;
        const char* preselected;
    };
    const Case cases[] = {
        {"", "Office", "Office"},
        {"PHOTO", "Office", "Photo"},
        {"Jammed", "Office", "Office"},  // not offered: the default
        {"Jammed", "Away", "Photo"},     // neither offered: the first offered
        {"", "", "Photo"},
    };
    // A fresh MarginsAnswer and hook for each case, so `ran` and `preselected` belong to that case
    // alone.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.current);
        app_->currentPrinter = c.current;
        fake_.defaultName = c.defaultName;
        MarginsAnswer answer;
        answer.accept = false;
        AnswerMarginsDialog(&answer);
        frame()->OnCommand(ID_TOOLS_MARGINS);
        EXPECT_TRUE(answer.ran);
        EXPECT_EQ(answer.preselected, c.preselected);
        EXPECT_EQ(app_->currentPrinter, c.current);
    }
}

// Pressing OK with Photo and both flags on stores the printer and flags. Every open page is then
// measured again for its own paper, orientation included.
TEST_F(PrinterMarginsTest, MarginsCommandMeasuresEveryPageAgain) {
    ASSERT_TRUE(Start());
    // The command and its button on the arrange toolbar.
    ASSERT_NE(frame()->GetAction(ID_TOOLS_MARGINS), nullptr);
    EXPECT_TRUE(
        frame()->GetArrangeToolBar()->actions().contains(frame()->GetAction(ID_TOOLS_MARGINS)));
    CTemplatePage* portrait = PageOf(NewTemplate("Letter"));
    CTemplatePage* landscape = PageOf(NewTemplate("Letter"));
    ASSERT_TRUE(portrait && landscape);
    // The second page is turned to landscape by swapping its paper's width and height. The command
    // must measure it in that orientation.
    landscape->paper = PaperSize(11, 8.5, UNIT_INCHES);
    frame()->UpdateCommandUI();
    EXPECT_TRUE(frame()->GetAction(ID_TOOLS_MARGINS)->isEnabled());

    MarginsAnswer answer;
    answer.choose = "Photo";
    answer.visible = true;
    answer.use = true;
    AnswerMarginsDialog(&answer);
    frame()->OnCommand(ID_TOOLS_MARGINS);
    EXPECT_EQ(app_->currentPrinter, "Photo");
    EXPECT_EQ(app_->GetManager().UseMargin, 1u);
    EXPECT_EQ(app_->GetManager().ShowMargin, 1u);
    EXPECT_EQ(portrait->activeMargins, kPhotoLetter);
    EXPECT_EQ(portrait->shownMargins, kPhotoLetter);
    // The landscape page, measured in landscape: the portrait margins a
    // quarter turn counter-clockwise.
    const MarginRect turned = Margins(953, 318, 1270, 635);
    EXPECT_EQ(landscape->activeMargins, turned);
    EXPECT_EQ(landscape->shownMargins, turned);
    EXPECT_FALSE(MarginsBoxShown());
}

// Margins are drawn whenever "visible" is on. They push a new area inward only when "use" is on,
// so the same drop at corner (0,0) lands at (0,0) first and at the top-left margin after "use" is
// ticked.
TEST_F(PrinterMarginsTest, VisibleButNotUsedDrawsMarginsAndLetsAreasLeaveThem) {
    ASSERT_TRUE(Start());
    CTemplatePage* page = PageOf(NewTemplate("Letter"));
    ASSERT_NE(page, nullptr);
    CTemplateTool* tool = app_->GetManager().toolManager.CreateTool(0);
    ASSERT_NE(tool, nullptr);
    const platform::Point corner(0, 0);

    MarginsAnswer answer;
    answer.choose = "Photo";
    answer.visible = true;
    answer.use = false;
    AnswerMarginsDialog(&answer);
    frame()->OnCommand(ID_TOOLS_MARGINS);
    EXPECT_EQ(page->activeMargins, MarginRect());
    EXPECT_EQ(page->shownMargins, kPhotoLetter);
    // The drawn margins rectangle is inset from the page corner by positive amounts.
    const platform::Rect shown = page->GetShownMarginsRect();
    EXPECT_GT(shown.left, 0);
    EXPECT_GT(shown.top, 0);
    ToolRect placed;
    ASSERT_TRUE(page->PlaceNewTool(tool, &placed, &corner));
    EXPECT_EQ(placed.x, 0);  // the area may sit in the margin
    EXPECT_EQ(placed.y, 0);

    // Changes the answer for the next run through the shared pointer. The hook installed above is
    // reused.
    answer.use = true;
    frame()->OnCommand(ID_TOOLS_MARGINS);
    ASSERT_TRUE(page->PlaceNewTool(tool, &placed, &corner));
    // The area moves to Photo's left and top margins, 635 and 953, in the same units the margins
    // use.
    EXPECT_EQ(placed.x, kPhotoLetter.left);
    EXPECT_EQ(placed.y, kPhotoLetter.top);
    app_->GetManager().toolManager.DestroyTool(tool);
}

// Office has only A4 paper, so the new Letter page takes Office's A4 margins as active. It shows
// none because ShowMargin is 0.
TEST_F(PrinterMarginsTest, CancelOrFailedMeasuringLeavesThePagesAlone) {
    ASSERT_TRUE(Start());
    app_->currentPrinter = "Office";
    app_->GetManager().UseMargin = 1;
    app_->GetManager().ShowMargin = 0;
    CTemplatePage* page = PageOf(NewTemplate("Letter"));
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->activeMargins, kOfficeA4);
    EXPECT_EQ(page->shownMargins, MarginRect());

    // Cancelled after changing everything: nothing changes.
    MarginsAnswer answer;
    answer.accept = false;
    answer.choose = "Photo";
    answer.visible = true;
    answer.use = false;
    AnswerMarginsDialog(&answer);
    frame()->OnCommand(ID_TOOLS_MARGINS);
    EXPECT_TRUE(answer.ran);
    EXPECT_EQ(app_->currentPrinter, "Office");
    EXPECT_EQ(app_->GetManager().UseMargin, 1u);
    EXPECT_EQ(app_->GetManager().ShowMargin, 0u);
    EXPECT_EQ(page->activeMargins, kOfficeA4);
    EXPECT_EQ(page->shownMargins, MarginRect());

    // Confirmed on a printer that cannot be measured: the choice stays, the
    // pages keep their margins, and nothing is said.
    answer.accept = true;
    // Still answering with visible on and use off. Once Broken is confirmed, the name and both
    // flags are saved even though measuring fails. The pages keep the margins they had.
    answer.choose = "Broken";
    frame()->OnCommand(ID_TOOLS_MARGINS);
    EXPECT_EQ(app_->currentPrinter, "Broken");
    EXPECT_EQ(app_->GetManager().UseMargin, 0u);
    EXPECT_EQ(app_->GetManager().ShowMargin, 1u);
    EXPECT_EQ(page->activeMargins, kOfficeA4);
    EXPECT_EQ(page->shownMargins, MarginRect());
    // A failed measurement is silent: no message box, unlike the case with no print server.
    EXPECT_TRUE(ui_.boxes.empty());
}

// Margins are asked for once per printer and paper. Twelve Letter pages cost at most one listing
// and exactly one media query.
TEST_F(PrinterMarginsTest, PagesAskThePrinterOncePerPaper) {
    ASSERT_TRUE(Start());
    app_->currentPrinter = "Photo";
    app_->GetManager().UseMargin = 1;
    // The baseline is taken after Start, so only the page creations are counted.
    const int listed = fake_.listCalls;
    for (int i = 0; i < 12; ++i) {
        CTemplatePage* page = PageOf(NewTemplate("Letter"));
        ASSERT_NE(page, nullptr);
        EXPECT_EQ(page->activeMargins, kPhotoLetter);
    }
    EXPECT_LE(fake_.listCalls - listed, 1);
    EXPECT_EQ(fake_.mediaCalls, 1);
    // Confirming the dialog asks afresh.
    MarginsAnswer answer;
    answer.choose = "Photo";
    answer.use = true;
    AnswerMarginsDialog(&answer);
    frame()->OnCommand(ID_TOOLS_MARGINS);
    // Worked count: 1 from the pages, plus 1 for the dialog's margins line, plus 1 when confirming
    // measures the Letter pages again.
    EXPECT_EQ(fake_.mediaCalls, 3);  // the dialog's line, then the pages once more
}

// The confirmed printer and flags are in the user settings once the first instance has exited and
// been destroyed. A second Start reads them back, and a new Letter page shows Photo's margins.
TEST_F(PrinterMarginsTest, PrinterAndFlagsAreSavedAndRestored) {
    ASSERT_TRUE(Start());
    NewTemplate("Letter");
    MarginsAnswer answer;
    answer.choose = "Photo";
    answer.visible = true;
    answer.use = true;
    AnswerMarginsDialog(&answer);
    frame()->OnCommand(ID_TOOLS_MARGINS);
    app_->ExitInstance();
    // Destroys the first instance before the settings are read and before Start builds a second
    // one.
    app_.reset();
    EXPECT_EQ(user_settings::ReadString("CurrentPrinter"), "Photo");
    EXPECT_EQ(user_settings::ReadDWord("UseMargin"), 1u);
    EXPECT_EQ(user_settings::ReadDWord("ShowMargin"), 1u);

    ASSERT_TRUE(Start());
    EXPECT_EQ(app_->currentPrinter, "Photo");
    EXPECT_EQ(app_->GetManager().UseMargin, 1u);
    EXPECT_EQ(app_->GetManager().ShowMargin, 1u);
    CTemplatePage* page = PageOf(NewTemplate("Letter"));
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->shownMargins, kPhotoLetter);
}

// No print server at all (the tests' environment names a socket nobody
// listens on): the dialog is never shown, message 61468 is; pages get zero
// margins without a word.
TEST_F(PrinterMarginsTest, NoPrintServerAtAll) {
    SetDesignerPrinters(nullptr);  // CUPS
    ASSERT_TRUE(Start());
    app_->currentPrinter = "Photo";
    app_->GetManager().UseMargin = 1;
    app_->GetManager().ShowMargin = 1;
    CTemplatePage* page = PageOf(NewTemplate("Letter"));
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->activeMargins, MarginRect());
    EXPECT_EQ(page->shownMargins, MarginRect());
    EXPECT_TRUE(ui_.boxes.empty());

    MarginsAnswer answer;
    AnswerMarginsDialog(&answer);
    frame()->OnCommand(ID_TOOLS_MARGINS);
    EXPECT_FALSE(answer.ran);
    ASSERT_EQ(ui_.boxes.size(), 1u);
    EXPECT_EQ(ui_.boxes[0].text,
              "An error has occurred while retrieving printer information.  Ensure that a "
              "printer is installed on your system and that it is working properly.");
    // MB_ICONMASK keeps only the icon bits of the box type, so the button set does not affect the
    // comparison.
    EXPECT_EQ(ui_.boxes[0].type & platform::MB_ICONMASK, platform::MB_ICONEXCLAMATION);
    // The current printer is left as it was when the dialog cannot be shown.
    EXPECT_EQ(app_->currentPrinter, "Photo");
}

// The dialog and the pages against a private cupsd with the PPD queues.
TEST_F(PrinterMarginsTest, PrivateCupsdQueues) {
    // Starts a private cupsd with two PPD queues from the test data folder and MarginsTwo as its
    // default. When the server fails to start, error() carries the reason.
    const std::string ppds = std::string(CV_TESTDATA_DIR) + "/printers";
    platform::testing::PrivateCupsd cupsd(
        {{"MarginsOne", ppds + "/MarginsOne.ppd"}, {"MarginsTwo", ppds + "/MarginsTwo.ppd"}},
        "MarginsTwo");
    ASSERT_TRUE(cupsd.ok()) << cupsd.error();
    SetDesignerPrinters(nullptr);  // CUPS, following the private server
    ASSERT_TRUE(Start());
    CTemplatePage* page = PageOf(NewTemplate("Letter"));
    ASSERT_NE(page, nullptr);

    MarginsAnswer answer;
    answer.choose = "MarginsOne";
    answer.visible = true;
    answer.use = true;
    AnswerMarginsDialog(&answer);
    frame()->OnCommand(ID_TOOLS_MARGINS);
    ASSERT_TRUE(answer.ran);
    EXPECT_EQ(answer.entries, (std::vector<std::string>{"MarginsOne", "MarginsTwo"}));
    // MarginsTwo is preselected, matching the default the private server was given.
    EXPECT_EQ(answer.preselected, "MarginsTwo");
    // MarginsOne's Letter margins as its PPD file gives them: 18, 27, 9 and
    // 36 points.
    EXPECT_EQ(answer.line,
              "Margins for Letter: left 0.25 in, top 0.38 in, right 0.13 in, bottom 0.50 in");
    EXPECT_EQ(app_->currentPrinter, "MarginsOne");
    // One point is 1/72 in, which is 2540/72 ≈ 35.28 hundredths of a millimetre. So 18, 27, 9 and
    // 36 pt are about 635, 952.5, 317.5 and 1270, the same figures as the fake Photo queue's
    // Letter margins.
    const double pt = 2540.0 / 72.0, tolerance = 25.4;  // 0.01 inch
    EXPECT_NEAR(page->activeMargins.left, 18 * pt, tolerance);
    EXPECT_NEAR(page->activeMargins.top, 27 * pt, tolerance);
    EXPECT_NEAR(page->activeMargins.right, 9 * pt, tolerance);
    EXPECT_NEAR(page->activeMargins.bottom, 36 * pt, tolerance);
    EXPECT_EQ(page->shownMargins, page->activeMargins);
    EXPECT_TRUE(ui_.boxes.empty());
    SetDesignerPrinters(nullptr);
}

}  // namespace
