// Export Templates and Import Templates: the dialogs' controls and settings,
// the "..." file dialogs, the overwrite prompt (Cancel writes nothing), the
// progress Cancel, and the words the user gets when something is wrong.
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressDialog>
#include <QPushButton>

#include <filesystem>
#include <fstream>

#include "designer/dialogs/template_package_dlgs.h"
#include "designer/resource_ids.h"
#include "designer/tests/designer_test_support.h"
#include "engine/ui/dir_tree_ctrl.h"
#include "platform/message_box.h"

namespace fs = std::filesystem;
using namespace platform;

namespace {

// Scripted UI for the package tests. It records every file-dialog request and answers with
// `chosen`, which the tests leave empty to mean cancelled. Each progress run gets a callback that
// counts its calls into progressSteps.
class PackageUi : public ScriptedUi {
  public:
    std::string ChooseFile(QWidget*, const FileChoice& choice) override {
        choices.push_back(choice);
        return chosen;
    }
    // The callback returns true to go on and false to cancel. With cancelAfterSteps 1, the first
    // call makes steps 1 and returns true; the second makes it 2 and returns false. Any negative
    // limit never cancels. The limit is copied when progress starts, and the counter lives in this
    // object, so the object must outlive the callback.
    ProgressFn StartProgress(QWidget*, const std::string&) override {
        int* steps = &progressSteps;
        int cancelAfter = cancelAfterSteps;
        return [steps, cancelAfter](std::size_t, std::size_t) {
            ++*steps;
            return cancelAfter < 0 || *steps <= cancelAfter;
        };
    }
    std::vector<FileChoice> choices;
    std::string chosen;
    int progressSteps = 0;
    int cancelAfterSteps = -1;  // never
};

// Creates the parent folders first. Then writes the text in binary mode, replacing any existing
// file.
void Put(const std::string& path, const std::string& text) {
    fs::create_directories(fs::path(path).parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

const std::string kTemplate = "<?xml version=\"1.0\"?>\n<Template></Template>";

class TemplatePackagesTest : public DesignerTest {
  protected:
    // Installs ui2_ as the Designer's UI after the base setup. From then on, dialogs, message
    // boxes, file choices and progress all go through ui2_.
    void SetUp() override {
        DesignerTest::SetUp();
        DesignerUi::Set(&ui2_);
    }
    // Runs Export Templates; `script` plays the user on the dialog.
    void RunExport(std::function<int(CExportTemplatesDlg*)> script) {
        ui2_.onDialog = [script](QDialog* dialog) {
            auto* dlg = qobject_cast<CExportTemplatesDlg*>(dialog);
            return dlg ? script(dlg) : int(QDialog::Rejected);
        };
        frame()->OnCommand(ID_FILE_EXPORT);
    }
    void RunImport(std::function<int(CImportTemplatesDlg*)> script) {
        ui2_.onDialog = [script](QDialog* dialog) {
            auto* dlg = qobject_cast<CImportTemplatesDlg*>(dialog);
            return dlg ? script(dlg) : int(QDialog::Rejected);
        };
        frame()->OnCommand(ID_FILE_IMPORT);
    }
    // An export of `folder` to `package`, OK'd.
    void Export(const std::string& folder, const std::string& package, bool sub = true) {
        RunExport([&](CExportTemplatesDlg* dlg) {
            EXPECT_TRUE(dlg->GetTree()->ExpandPath(folder, TRUE)) << folder;
            dlg->GetPathEdit()->setText(QString::fromStdString(package));
            dlg->GetSubFolders()->setChecked(sub);
            dlg->accept();
            return dlg->result();
        });
    }
    // Same as Export, but the tree selects the folder the package is unpacked into.
    void Import(const std::string& package, const std::string& destination) {
        RunImport([&](CImportTemplatesDlg* dlg) {
            EXPECT_TRUE(dlg->GetTree()->ExpandPath(destination, TRUE)) << destination;
            dlg->GetPathEdit()->setText(QString::fromStdString(package));
            dlg->accept();
            return dlg->result();
        });
    }
    // Text of the most recent message box, or empty when none was shown.
    std::string LastBox() const { return ui2_.boxes.empty() ? "" : ui2_.boxes.back().text; }

    PackageUi ui2_;
};

// Finds a child by the object name "Control" followed by the id, so 1085 looks for "Control1085".
// Returns null when there is none.
template <typename T>
T* Control(QDialog* dlg, unsigned id) {
    return dlg->findChild<T*>(QString("Control%1").arg(id));
}

TEST_F(TemplatePackagesTest, ExportDialogControlsAndSettings) {
    // Without the Designer's key the path starts empty and the box clear.
    ASSERT_FALSE(user_settings::KeyExists());
    {
        // Built before Start, while no settings key exists.
        CExportTemplatesDlg dlg("");
        EXPECT_FALSE(dlg.GetSubFolders()->isChecked());
        EXPECT_TRUE(dlg.GetPathEdit()->text().isEmpty());
    }
    ASSERT_TRUE(Start());
    frame()->UpdateCommandUI();
    EXPECT_TRUE(frame()->GetAction(ID_FILE_EXPORT)->isEnabled());
    EXPECT_TRUE(frame()->GetAction(ID_FILE_IMPORT)->isEnabled());
    fs::create_directories(TemplatePath("Cards/Sub"));

    // ExportSubFolder: absent ticks the box, "Checked" ticks it, any other
    // text leaves it clear.
    struct Case {
        const char* stored;  // null: absent
        bool ticked;
    };
    for (Case c : {Case{nullptr, true}, Case{"Checked", true}, Case{"UnChecked", false},
                   Case{"yes", false}}) {
        // Rewritten on every pass because the dialog fills its path edit from this value.
        user_settings::WriteString("Shared Templates", "/x/p.tpf");
        if (c.stored)
            user_settings::WriteString("ExportSubFolder", c.stored);
        CExportTemplatesDlg dlg(TemplatePath("Cards"));
        EXPECT_EQ(dlg.GetSubFolders()->isChecked(), c.ticked) << (c.stored ? c.stored : "absent");
        EXPECT_EQ(dlg.GetPathEdit()->text().toStdString(), "/x/p.tpf");
        // The tree is rooted at the library, opened at the pane's folder.
        EXPECT_EQ(dlg.GetTree()->GetRootPath(), templates_);
        EXPECT_EQ(dlg.GetTree()->GetCurrentPath(), TemplatePath("Cards"));
        EXPECT_EQ(dlg.windowTitle().toStdString(), "Export Templates");
        EXPECT_EQ(dlg.objectName().toStdString(), "Dialog157");
        EXPECT_EQ(Control<CDirTreeCtrl>(&dlg, 1084), dlg.GetTree());
        EXPECT_EQ(Control<QCheckBox>(&dlg, 1085)->text().toStdString(), "Include &sub-folders");
        EXPECT_EQ(Control<QLineEdit>(&dlg, 1086), dlg.GetPathEdit());
        EXPECT_EQ(Control<QPushButton>(&dlg, 1087)->text().toStdString(), "...");
    }

    // OK writes the box as "UnChecked"; an empty path is not stored.
    RunExport([](CExportTemplatesDlg* dlg) {
        dlg->GetSubFolders()->setChecked(false);
        dlg->GetPathEdit()->clear();
        dlg->accept();
        return dlg->result();
    });
    EXPECT_EQ(user_settings::ReadString("ExportSubFolder"), "UnChecked");
    EXPECT_EQ(user_settings::ReadString("Shared Templates"), "/x/p.tpf");
    // Nothing qualified: the user is told (the folder holds no template).
    EXPECT_NE(LastBox().find("Nothing was exported"), std::string::npos) << LastBox();
}

TEST_F(TemplatePackagesTest, BrowseButtonsOpenTheFileDialogs) {
    ASSERT_TRUE(Start());
    const std::string out = hives_.Dir() + "/out";
    fs::create_directories(out);
    user_settings::WriteString("Shared Templates", out + "/old.tpf");
    user_settings::WriteString("Last Import Dir", out + "/in.tpf");
    // Every ChooseFile call returns this path until it is cleared.
    ui2_.chosen = out + "/chosen.tpf";

    CExportTemplatesDlg exportDlg("");
    exportDlg.GetBrowseButton()->click();
    ASSERT_EQ(ui2_.choices.size(), 1u);
    EXPECT_TRUE(ui2_.choices[0].save);
    EXPECT_EQ(ui2_.choices[0].title, "Select Export File");
    EXPECT_EQ(ui2_.choices[0].filter, "Export Files (*.tpf)");
    EXPECT_EQ(ui2_.choices[0].proposed, "TPFShare.tpf");
    // The start folder comes from the stored export path: the folder holding old.tpf, which
    // exists.
    EXPECT_EQ(ui2_.choices[0].start, out);
    EXPECT_EQ(exportDlg.GetPathEdit()->text().toStdString(), out + "/chosen.tpf");

    CImportTemplatesDlg importDlg("");
    EXPECT_EQ(importDlg.GetPathEdit()->text().toStdString(), out + "/in.tpf");
    EXPECT_EQ(importDlg.windowTitle().toStdString(), "Import Templates");
    EXPECT_EQ(Control<QPushButton>(&importDlg, 1091)->text().toStdString(), "&New Folder");
    EXPECT_EQ(Control<CDirTreeCtrl>(&importDlg, 1101), importDlg.GetTree());
    EXPECT_EQ(Control<QLineEdit>(&importDlg, 1089), importDlg.GetPathEdit());
    ui2_.chosen.clear();  // cancelled: the edit keeps its text
    Control<QPushButton>(&importDlg, 1090)->click();
    ASSERT_EQ(ui2_.choices.size(), 2u);
    EXPECT_FALSE(ui2_.choices[1].save);
    EXPECT_EQ(ui2_.choices[1].title, "Select Import File");
    EXPECT_EQ(ui2_.choices[1].filter, "Import Files (*.tpf)");
    EXPECT_EQ(ui2_.choices[1].start, out);
    EXPECT_EQ(importDlg.GetPathEdit()->text().toStdString(), out + "/in.tpf");

    // The starting folders: only folders that exist.
    EXPECT_EQ(ExportStartFolder(out + "/missing/p.tpf"), "");
    // A bare file name has no folder part, so there is no start folder.
    EXPECT_EQ(ExportStartFolder("p.tpf"), "");
    EXPECT_EQ(ImportStartFolder(out), out);  // no "." after the start: the whole path
    EXPECT_EQ(ImportStartFolder(out + "/x.tpf"), out);
    // The folder part does not exist, so there is no start folder.
    EXPECT_EQ(ImportStartFolder(out + "/none/x.tpf"), "");
}

TEST_F(TemplatePackagesTest, ExportThenImportWithTheOverwritePrompt) {
    ASSERT_TRUE(Start());
    // t100 to t124 all have the same width, so sorting them by name keeps their numeric order.
    for (int i = 0; i < 25; ++i)
        Put(TemplatePath("Cards/t" + std::to_string(100 + i) + ".xml"), kTemplate);
    Put(TemplatePath("Cards/Sub/s.xml"), kTemplate);
    const std::string package = hives_.Dir() + "/share/cards.tpf";

    Export(TemplatePath("Cards"), package);
    EXPECT_TRUE(ui2_.boxes.empty()) << LastBox();  // a clean export needs no words
    ASSERT_TRUE(fs::exists(package));
    EXPECT_EQ(user_settings::ReadString("Shared Templates"), package);
    EXPECT_EQ(user_settings::ReadString("ExportSubFolder"), "Checked");

    // Into the library root, where Cards came from: every template exists.
    Put(TemplatePath("Cards/t100.xml"), "old");
    // The next message box answers Cancel.
    ui2_.answers = {IDCANCEL};
    Import(package, templates_);
    ASSERT_EQ(ui2_.boxes.size(), 1u);
    const std::string& prompt = ui2_.boxes[0].text;
    // rfind with a start position of 0 can only match at 0, so this is a prefix check. Overwritten
    // templates are listed with paths relative to the destination, each starting with "/".
    EXPECT_EQ(
        prompt.rfind("Importing the file: " + package +
                         "\n\nThe following templates will be overwritten:\n/Cards/t100.xml\n",
                     0),
        0u)
        << prompt;
    // The list stops after /Cards/t119.xml, the twentieth name, followed by "...". Later names
    // such as t120 never appear.
    EXPECT_NE(prompt.find("/Cards/t119.xml\n..."), std::string::npos) << prompt;
    EXPECT_EQ(prompt.find("t120"), std::string::npos);
    // The low four bits of the box type hold the button set, which must be OK/Cancel.
    EXPECT_EQ(ui2_.boxes[0].type & 0xF, static_cast<UINT>(MB_OKCANCEL));
    // The package path is remembered even though the import was then cancelled at the prompt.
    EXPECT_EQ(user_settings::ReadString("Last Import Dir"), package);
    // Cancel wrote nothing.
    EXPECT_EQ(ReadAll(TemplatePath("Cards/t100.xml")), "old");

    ui2_.answers = {IDOK};
    Import(package, templates_);
    EXPECT_EQ(ReadAll(TemplatePath("Cards/t100.xml")), kTemplate);
    // Two boxes in all, both overwrite prompts. A clean import adds no message.
    EXPECT_EQ(ui2_.boxes.size(), 2u);  // the prompt only: all went well

    // Into a new folder: no prompt; the tree is below the destination.
    fs::create_directories(TemplatePath("Other"));
    // Nothing exists below Other, so there is no prompt. The package's Cards tree is recreated
    // under the destination.
    Import(package, TemplatePath("Other"));
    EXPECT_EQ(ui2_.boxes.size(), 2u) << LastBox();
    EXPECT_EQ(ReadAll(TemplatePath("Other/Cards/Sub/s.xml")), kTemplate);
}

TEST_F(TemplatePackagesTest, ClearWordsWhenSomethingIsWrong) {
    ASSERT_TRUE(Start());
    Put(TemplatePath("Cards/a.xml"), kTemplate);
    Put(TemplatePath("Cards/b.xml"), kTemplate);
    const std::string dir = hives_.Dir();
    // A plain file named "file", so nothing can be created below it.
    Put(dir + "/file", "x");

    // The package file cannot be created: its path is named.
    Export(TemplatePath("Cards"), dir + "/file/p.tpf");
    EXPECT_NE(LastBox().find("Nothing was exported: " + dir + "/file cannot be created"),
              std::string::npos)
        << LastBox();

    // Not a package.
    Put(dir + "/not.tpf", "hello");
    Import(dir + "/not.tpf", templates_);
    EXPECT_NE(LastBox().find("is not a template package"), std::string::npos) << LastBox();

    // A hostile one: refused whole.
    Import(std::string(CV_TESTDATA_DIR) + "/packages/hostile/dotdot.tpf", templates_);
    EXPECT_NE(LastBox().find("was refused"), std::string::npos) << LastBox();

    // Stopped early: after how many and why.
    fs::create_directories(TemplatePath("In"));
    // The package fails at its second block, N/b.xml. The one template before it stays imported.
    Import(std::string(CV_TESTDATA_DIR) + "/packages/hostile/no-header.tpf", TemplatePath("In"));
    EXPECT_NE(LastBox().find("stopped early: the file block \"N/b.xml\" has no <Header>. 1 "
                             "template was imported before that"),
              std::string::npos)
        << LastBox();

    // Cancelled in the progress dialog after the first template: it stays.
    Export(TemplatePath("Cards"), dir + "/p.tpf");
    fs::create_directories(TemplatePath("Dest"));
    ui2_.progressSteps = 0;
    // The limit makes the progress callback allow the first step and cancel on the second. So
    // a.xml is written and b.xml is not.
    ui2_.cancelAfterSteps = 1;
    Import(dir + "/p.tpf", TemplatePath("Dest"));
    EXPECT_NE(LastBox().find("The import was cancelled. 1 template was imported"),
              std::string::npos)
        << LastBox();
    EXPECT_TRUE(fs::exists(TemplatePath("Dest/Cards/a.xml")));
    EXPECT_FALSE(fs::exists(TemplatePath("Dest/Cards/b.xml")));
    EXPECT_GT(ui2_.progressSteps, 0);
}

// The progress dialog itself: it counts the work and its Cancel is heard.
TEST_F(TemplatePackagesTest, ProgressDialogCancel) {
    ASSERT_TRUE(Start());
    // Calls the base DesignerUi::StartProgress directly, bypassing PackageUi's counting override,
    // so a real QProgressDialog is shown.
    DesignerUi::ProgressFn progress = ui2_.DesignerUi::StartProgress(frame(), "Importing...");
    EXPECT_TRUE(progress(0, 500));
    EXPECT_TRUE(progress(10, 500));
    QProgressDialog* dialog = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (auto* p = qobject_cast<QProgressDialog*>(w))
            dialog = p;
    }
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->maximum(), 500);
    // The callback's two arguments set the dialog's value and maximum: (10, 500) gives value 10
    // and maximum 500.
    EXPECT_EQ(dialog->value(), 10);
    dialog->cancel();
    // After the dialog's own Cancel, the next progress call returns false.
    EXPECT_FALSE(progress(11, 500));
    progress = nullptr;  // the dialog goes with it
    for (QWidget* w : QApplication::topLevelWidgets())
        EXPECT_EQ(qobject_cast<QProgressDialog*>(w), nullptr);
}

}  // namespace
