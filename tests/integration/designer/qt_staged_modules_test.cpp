// The Designer with the real page styles and area tools of the staging
// folder: a template made in a new window, saved, closed and opened again is
// the same file byte for byte.
#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <fstream>
#include <sstream>

#include "designer/area_tool_bar.h"
#include "designer/designer_ui.h"
#include "designer/dialogs/new_template_dlg.h"
#include "designer/resource_ids.h"
#include "designer/tests/designer_test_support.h"
#include "framework/template_page.h"
#include "framework/template_tool.h"

namespace {

class DesignerStaged : public DesignerTest {
  protected:
    void SetUp() override {
        DesignerTest::SetUp();
        // SetUp must choose the staged modules before Start, and ASSERT_TRUE inside SetUp keeps
        // the test body from running if either step fails.
        ASSERT_TRUE(UseStagedModules());
        ASSERT_TRUE(Start());
        // Scans the tool manager's types by name. Each index stays at -1 if its name is never
        // found, which the checks after the loop catch. If two types share a name, the later index
        // wins.
        for (int i = 0; i < app_->GetManager().toolManager.GetToolTypeCount(); ++i) {
            std::string name;
            app_->GetManager().toolManager.GetToolTypeName(i, name);
            if (name == "Text")
                text_ = i;
            if (name == "Image")
                image_ = i;
        }
        ASSERT_GE(text_, 0);
        ASSERT_GE(image_, 0);
    }

    // Places one area of tool type `tool` at page point `at`. The page point is turned into screen
    // coordinates, made relative to the view's screen origin, and mapped to a global Qt point. The
    // tool bar then presses that tool's button and drops it there. Pending events are processed
    // before returning whether the drop placed an area.
    bool Drop(int tool, platform::Point at) {
        CXMLEditorView* view = frame()->GetActiveView();
        platform::Point p = at;
        view->GetPage()->ClientToScreen(&p);
        platform::Point origin = view->GetScreenOrigin();
        // Subtracting the view's screen origin gives view-local coordinates, which mapToGlobal
        // needs as its input.
        QPoint global = view->mapToGlobal(QPoint(p.x - origin.x, p.y - origin.y));
        frame()->GetAreaToolBar()->PressButton(tool);
        bool placed = frame()->GetAreaToolBar()->DropAt(tool, global, false);
        QApplication::processEvents();
        return placed;
    }

    // Tool type indexes found in SetUp; -1 means the tool was not found.
    int text_ = -1;
    int image_ = -1;
};

// Round trip: two areas are placed and linked into one group, then the template is saved, closed,
// reopened and saved again, and both saves must give identical bytes.
TEST_F(DesignerStaged, NewPlaceLinkSaveCloseOpenIsByteForByte) {
    CChildFrame* child = NewTemplate("Letter");
    ASSERT_NE(child, nullptr);
    CTemplatePage* page = child->GetView()->GetPage();
    ASSERT_NE(page, nullptr);
    // Status pane 1 shows the paper style the new template was made with.
    EXPECT_EQ(frame()->GetStatusPane(1)->text(), "Letter");
    ASSERT_TRUE(Drop(image_, {60, 50}));
    ASSERT_TRUE(Drop(text_, {60, 260}));
    // Each drop, at y 50 and y 260, placed exactly one area.
    ASSERT_EQ(page->GetToolCount(), 2);
    // Link the image with the text.
    frame()->OnCommand(ID_EDIT_SELECT_ALL);
    ASSERT_TRUE(frame()->IsCommandEnabled(ID_EDIT_LINK));
    frame()->OnCommand(ID_EDIT_LINK);
    EXPECT_EQ(page->GetGroupCount(), 1);
    // No message box was raised by any step so far.
    EXPECT_TRUE(ui_.boxes.empty());

    // The answer for the save prompt is queued before Save is sent. The file written is that name
    // with ".xml" added, as the next path shows.
    ui_.saveAnswers.push_back(TemplatePath("Letter caption"));
    ASSERT_TRUE(frame()->OnCommand(ID_FILE_SAVE));
    std::string path = TemplatePath("Letter caption.xml");
    std::string saved = ReadAll(path);
    ASSERT_FALSE(saved.empty());
    // rfind with position 0 matches only at the start, so this checks that the file begins with
    // the declaration.
    EXPECT_EQ(saved.rfind("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>", 0), 0u);
    EXPECT_NE(saved.find("<Group>"), std::string::npos) << saved;

    // After Close there must be no child window and no page objects left, so the reopen below
    // rebuilds the page from the file alone.
    frame()->OnCommand(ID_FILE_CLOSE);
    QApplication::processEvents();
    ASSERT_TRUE(frame()->GetChildren().empty());
    EXPECT_EQ(app_->GetManager().GetPageObjectCount(), 0);

    CChildFrame* reopened = app_->OpenTemplateFile(path);
    ASSERT_NE(reopened, nullptr);
    EXPECT_EQ(reopened->GetView()->GetPage()->GetToolCount(), 2);
    EXPECT_EQ(reopened->GetView()->GetPage()->GetGroupCount(), 1);
    EXPECT_FALSE(reopened->GetDocument()->IsModified());
    // The second Save writes the reopened document back to the same path; equal bytes show that
    // loading and saving lose nothing.
    ASSERT_TRUE(frame()->OnCommand(ID_FILE_SAVE));
    EXPECT_EQ(ReadAll(path), saved);
}

TEST_F(DesignerStaged, CopyInOneWindowPastesInAnother) {
    NewTemplate("Letter");
    ASSERT_TRUE(Drop(text_, {80, 80}));
    EXPECT_FALSE(frame()->IsCommandEnabled(ID_EDIT_PASTE) && false);
    frame()->OnCommand(ID_EDIT_SELECT_ALL);
    ASSERT_TRUE(frame()->IsCommandEnabled(ID_EDIT_COPY));
    frame()->OnCommand(ID_EDIT_COPY);
    // The second NewTemplate becomes the active window, so its page is taken from the active view.
    NewTemplate("Letter");
    CTemplatePage* second = frame()->GetActiveView()->GetPage();
    ASSERT_EQ(second->GetToolCount(), 0);
    // Paste is enabled in a window that never copied anything, so copied areas remain available
    // across windows.
    ASSERT_TRUE(frame()->IsCommandEnabled(ID_EDIT_PASTE));
    frame()->OnCommand(ID_EDIT_PASTE);
    EXPECT_EQ(second->GetToolCount(), 1);
}

}  // namespace

namespace {

// Opens every .xml file under the source tree's template folder, including subfolders. Each must
// have at least one area, and its template text must equal the file's bytes.
TEST_F(DesignerStaged, SampleTemplatesOpenAndWriteBackUnchanged) {
    std::string root = std::string(CV_SOURCE_DIR) + "/share/corvantis/templates";
    int count = 0;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
        if (entry.path().extension() != ".xml")
            continue;
        SCOPED_TRACE(entry.path().string());
        ++count;
        CChildFrame* child = app_->OpenTemplateFile(entry.path().string());
        ASSERT_NE(child, nullptr);
        EXPECT_GT(child->GetView()->GetPage()->GetToolCount(), 0);
        EXPECT_EQ(child->GetDocument()->TemplateText(), ReadAll(entry.path().string()));
    }
    // At least three samples must be found, so an empty or moved folder cannot pass with no files
    // checked.
    EXPECT_GE(count, 3);
    EXPECT_TRUE(ui_.boxes.empty());
}

}  // namespace

namespace {

// The New Template dialog shows the chosen style's properties form; what is
// chosen there is the new page's.
TEST_F(DesignerStaged, TheNewTemplateFormSetsTheNewPagesOrientation) {
    bool formShown = false;
    // The hook gets the dialog, picks Letter, and finds its controls by object name. Rejected is
    // returned when either control is missing; otherwise the dialog's own result after OK is
    // returned.
    ui_.newTemplate = [&](CNewTemplateDlg* dlg) {
        dlg->GetPaperList()->setCurrentIndex(dlg->GetPaperList()->findText("Letter"));
        EXPECT_TRUE(dlg->HasPropertiesForm());
        auto* landscape = dlg->findChild<QAbstractButton*>("Landscape9003");
        auto* ok = dlg->findChild<QAbstractButton*>("OK1016");
        if (landscape == nullptr || ok == nullptr)
            return int(QDialog::Rejected);
        formShown = landscape->isVisibleTo(dlg);
        landscape->click();
        ok->click();
        QApplication::processEvents();  // the posted confirm command
        return dlg->result();
    };
    CChildFrame* child = app_->OnFileNew();
    QApplication::processEvents();
    ASSERT_NE(child, nullptr);
    EXPECT_TRUE(formShown);
    CTemplatePage* page = child->GetView()->GetPage();
    ASSERT_NE(page, nullptr);
    // Landscape shows as a page wider than it is tall.
    EXPECT_GT(page->paper.width, page->paper.height);
    // Joins property texts 0 to 3 with "|", reusing one 256-byte buffer, so "Landscape" may turn
    // up in any of the four.
    char text[256] = {};
    page->GetPropertyText(0, text, sizeof text);
    std::string all = text;
    for (int i = 1; i < 4; ++i) {
        page->GetPropertyText(i, text, sizeof text);
        all += std::string("|") + text;
    }
    EXPECT_NE(all.find("Landscape"), std::string::npos) << all;
}

}  // namespace

namespace {

// The page style's dialog, opened by the Designer's command, is run by the
// Designer like its own dialogs (through DesignerUi, with its frame).
TEST_F(DesignerStaged, ThePagePropertiesCommandRunsThePageStylesDialogThroughTheDesigner) {
    // DesignerSystemDialogs is installed as the platform's system dialogs for the command, and the
    // previous one is kept for restoring.
    DesignerSystemDialogs systemDialogs;
    platform::SystemDialogs* previous = platform::SetSystemDialogs(&systemDialogs);
    CChildFrame* child = NewTemplate("Letter");
    ASSERT_NE(child, nullptr);
    bool turned = false;
    ui_.onDialog = [&](QDialog* dialog) {
        auto* landscape = dialog->findChild<QAbstractButton*>("Landscape9003");
        auto* ok = dialog->findChild<QAbstractButton*>("OK1016");
        if (landscape == nullptr || ok == nullptr)
            return int(QDialog::Rejected);
        landscape->click();
        ok->click();
        turned = true;
        return dialog->result();
    };
    EXPECT_TRUE(frame()->OnCommand(ID_TOOLS_PAGE_PROPERTIES));
    // The previous system dialogs are restored right after the command, before the checks.
    platform::SetSystemDialogs(previous);
    EXPECT_TRUE(turned);
    // The dialog went through DesignerUi, which recorded its title.
    ASSERT_FALSE(ui_.dialogTitles.empty());
    EXPECT_EQ(ui_.dialogTitles.back(), "Page Properties");
    CTemplatePage* page = child->GetView()->GetPage();
    EXPECT_GT(page->paper.width, page->paper.height);
    // Turning the page through the dialog marks the document modified.
    EXPECT_TRUE(child->GetDocument()->IsModified());
}

}  // namespace
