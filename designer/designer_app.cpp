/*
 * Runs the Designer's application object. InitInstance reads the command line, loads the page
 * styles and then the area tools, creates the main frame, and finally opens the templates named in
 * the arguments or shows the New Template dialog. The file-scope g_app lets the free callbacks
 * DesignerPendingTool and DesignerChanged, which are handed to every page, reach the main frame's
 * area tool bar and its active window. OpenTemplateFile resolves the path and parses the XML, then
 * OpenTemplate builds the page through the manager. ExitInstance detaches each window's page
 * before the frame is destroyed, and the destructor calls it.
 */
#include "designer/designer_app.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QLabel>
#include <QVBoxLayout>
#include <filesystem>

#include "designer/app_icon.h"
#include "designer/area_tool_bar.h"
#include "designer/child_frame.h"
#include "designer/designer_ui.h"
#include "designer/dialogs/new_template_dlg.h"
#include "designer/dialogs/plugin_error_dlg.h"
#include "designer/help.h"
#include "designer/main_frame.h"
#include "designer/qt_clipboard.h"
#include "designer/resource_ids.h"
#include "designer/settings.h"
#include "designer/strings.h"
#include "designer/xml_editor_view.h"
#include "engine/template_factory.h"
#include "engine/xml_tree.h"
#include "framework/designer_keys.h"
#include "framework/template_page.h"
#include "platform/message_box.h"

using namespace platform;

namespace {
CDesignerApp* g_app = nullptr;
int g_untitled = 0;
}  // namespace

// Clears *out first so a caller sees 0 even on failure. Returns -1 when there is no application,
// main frame or area tool bar; otherwise it returns the tool bar's TakeArmedTool result.
int DesignerPendingTool(int* out) {
    if (out)
        *out = 0;
    CMainFrame* frame = g_app ? g_app->GetMainFrame() : nullptr;
    if (!frame || !frame->GetAreaToolBar())
        return -1;
    return frame->GetAreaToolBar()->TakeArmedTool(out);
}

// Marks the document of whichever window is active at the time of the call, not the window of the
// calling page. It does nothing when there is no application, frame or active window.
void DesignerChanged() {
    CMainFrame* frame = g_app ? g_app->GetMainFrame() : nullptr;
    CChildFrame* child = frame ? frame->GetActiveChild() : nullptr;
    if (child)
        child->GetDocument()->SetModifiedFlag(true);
}

CDesignerApp::CDesignerApp() {
    // Each construction takes over g_app, so a later object replaces an earlier one.
    g_app = this;
}

CDesignerApp::~CDesignerApp() {
    ExitInstance();
    // g_app is cleared only if it still points here, so destroying an older object leaves a newer
    // one registered.
    if (g_app == this)
        g_app = nullptr;
}

CDesignerApp* CDesignerApp::Get() {
    return g_app;
}

bool CDesignerApp::InitInstance(const std::vector<std::string>& args) {
    InstallProductIcon();
    // Options.
    std::string line = JoinArguments(args);
    DesignerCommandLine parsed;
    // Without a '-' the line is not parsed, and `parsed` keeps its defaults: caller handle 0 and
    // empty options.
    if (line.find('-') != std::string::npos)
        parsed = ParseDesignerCommandLine(line);
    callerHandle_ = parsed.callerHandle;
    startTemplate = parsed.startTemplate;
    helpFileOption = parsed.helpFile;
    manager_.toolManager.fullInformation = parsed.fullInformation ? 1 : 0;
    // A link already given through SetCallerLink is kept; a new link is made only for a nonzero
    // handle.
    if (callerHandle_ != 0 && !callerLink_)
        callerLink_ = MakeCallerLink(callerHandle_);

    // Plug-ins.
    manager_.registryKey = designer_keys::kKey;
    manager_.valueName = designer_keys::kPageDir;
    manager_.toolManager.registryKey = designer_keys::kKey;
    manager_.toolManager.valueName = designer_keys::kToolDir;
    unsigned failure = 0;
    // Tools are loaded only after the page styles succeed, so `failure` holds the message of the
    // first step that failed.
    if (!manager_.LoadPageStyles()) {
        failure = IDS_NO_PAGE_STYLES;
    } else if (!manager_.toolManager.LoadTools()) {
        failure = IDS_NO_AREA_TOOLS;
    }
    if (failure) {
        DesignerUi::Get()->MessageBox(nullptr, LoadDesignerString(failure),
                                      MB_OK | MB_ICONEXCLAMATION);
        // The caller is told about the failure before returning, while no main frame exists yet.
        if (callerLink_)
            callerLink_->StartupFailed();
        return false;
    }

    QtClipboardBackend::Install();
    CPluginErrorDlg::Install();

    // The main frame.
    mainFrame_ = std::make_unique<CMainFrame>(this);
    if (!mainFrame_->Create()) {
        // Dropping the frame makes GetMainFrame return null and gives ExitInstance nothing to tear
        // down.
        mainFrame_.reset();
        return false;
    }

    // Files named on the command line open as templates; with none a new
    // Designer greets the user with the New Template dialog.
    std::vector<std::string> files = FileArguments(args, parsed);
    if (files.empty()) {
        OnFileNew();
    } else {
        for (const std::string& file : files)
            OpenTemplateFile(file);
    }

    // The help file: a path longer than the buffer is refused, not cut.
    helpFileTooLong = helpFileOption.size() > sizeof helpFilePath - 1;
    if (!helpFileTooLong) {
        std::copy(helpFileOption.begin(), helpFileOption.end(), helpFilePath);
        helpFilePath[helpFileOption.size()] = '\0';
    }
    mainFrame_->update();
    return true;
}

void CDesignerApp::ExitInstance() {
    if (mainFrame_) {
        // Template windows (and their pages) go before the plug-ins.
        for (CChildFrame* child : mainFrame_->GetChildren()) {
            child->GetView()->SetPage(nullptr);
        }
        // The frame is reset after OnDestroyFrame, so the second ExitInstance made by the
        // destructor finds no frame and does nothing.
        mainFrame_->OnDestroyFrame();
        mainFrame_.reset();
    }
}

CChildFrame* CDesignerApp::OnFileNew() {
    if (!mainFrame_)
        return nullptr;
    int style = -1;
    std::string paper;
    CChildFrame* child = nullptr;
    {
        CNewTemplateDlg dlg(&manager_, mainFrame_.get());
        if (DesignerUi::Get()->RunDialog(&dlg) != QDialog::Accepted)
            return nullptr;
        style = dlg.GetSelectedIndex();
        paper = dlg.GetSelectedName();
        // A cancelled dialog, or one accepted with no style selected (negative index), opens no
        // window.
        if (style < 0)
            return nullptr;

        CChildFrame* before = mainFrame_->GetActiveChild();
        // The new window is maximized when no window is open or the active one is maximized.
        bool maximize = !before || before->isMaximized();
        child = mainFrame_->NewChild(maximize);
        // The counter is file-wide and is never reused: it is already spent if creation fails
        // below, so the next window may be "Untitled3" right after "Untitled1".
        child->GetDocument()->SetTitle("Untitled" + std::to_string(++g_untitled));
        CXMLEditorView* view = child->GetView();
        CTemplatePage* page = manager_.CreatePageObject(style);
        // A page created without a view goes back to the manager. The modified flag is cleared
        // before CloseFrame so the window closes as unmodified.
        if (!view || !page) {
            if (page)
                manager_.DestroyPageObject(page);
            child->GetDocument()->SetModifiedFlag(false);
            child->CloseFrame();
            return nullptr;
        }
        view->SetPage(page);
        // The dialog's preview settings are copied into the new page before CreatePage builds it.
        if (CTemplatePage* preview = dlg.GetPreviewPage())
            page->CopyPageSettings(preview);
        if (!page->CreatePage(DesignerPendingTool, DesignerChanged, DesignerMargins,
                              view->GetViewWindow())) {
            child->GetDocument()->SetModifiedFlag(false);
            child->CloseFrame();
            return nullptr;
        }
        page->FitToParent(-1, -1);
        page->Checkpoint();
        page->UpdateMargins();
        view->RepaintPage();
        mainFrame_->ActivateChild(child);
        mainFrame_->UpdateStatusPanes(page);
    }
    // The choice is remembered only once the Designer's key exists.
    if (user_settings::KeyExists())
        user_settings::WriteString("LastNewPageStyle", paper);
    // Cleared last, after every page-setup step, so the new window starts unmodified whatever
    // those steps flagged.
    child->GetDocument()->SetModifiedFlag(false);
    return child;
}

CChildFrame* CDesignerApp::OpenTemplate(const std::string& path, CXMLTreeNode* root) {
    if (!mainFrame_ || !root)
        return nullptr;
    // Only windows whose view holds a page count as open, and the paths are compared as exact
    // strings.
    for (CChildFrame* child : mainFrame_->GetChildren()) {
        if (child->GetView()->GetPage() && child->GetDocument()->GetPathName() == path) {
            mainFrame_->ActivateChild(child);
            return child;
        }
    }
    CChildFrame* before = mainFrame_->GetActiveChild();
    bool maximize = !before || before->isMaximized();
    CChildFrame* child = mainFrame_->NewChild(maximize);
    CXMLEditorView* view = child->GetView();
    CTemplatePage* page = manager_.CreatePageForTemplate(root, DesignerPendingTool, DesignerChanged,
                                                         DesignerMargins, view->GetViewWindow());
    // The empty window is closed before the message box appears, so the user sees no blank window
    // behind it.
    if (!page) {
        child->CloseFrame();
        DesignerUi::Get()->MessageBox(mainFrame_.get(),
                                      LoadDesignerString(IDS_TEMPLATE_NOT_SUPPORTED),
                                      MB_OK | MB_ICONEXCLAMATION);
        return nullptr;
    }
    view->SetPage(page);
    child->GetDocument()->SetPathName(path);
    page->FitToParent(-1, -1);
    page->UpdateMargins();
    view->RepaintPage();
    mainFrame_->ActivateChild(child);
    mainFrame_->UpdateStatusPanes(page);
    child->GetDocument()->SetModifiedFlag(false);
    // Only a template that actually opened is added to the recent list.
    mainFrame_->AddRecent(path);
    return child;
}

std::string TemplateOpenFailureText(const std::string& path, const std::string& reason) {
    std::string text = LoadDesignerString(IDS_TEMPLATE_NOT_SUPPORTED);
    // With an empty reason the text is the message alone; otherwise it is the message, a blank
    // line, the path with a colon, and the reason.
    if (!reason.empty())
        text += "\n\n" + path + ":\n" + reason;
    return text;
}

CChildFrame* CDesignerApp::OpenTemplateFile(const std::string& given) {
    if (!mainFrame_)
        return nullptr;
    // A relative name (from the command line) is made absolute here, so the
    // window, the recent templates and later saves do not depend on the
    // folder the Designer was started in.
    std::string path = given;
    // Paths starting with '/' are kept as given, as is a path that absolute() fails on. For
    // example, "t/../a.xml" started from /home/x becomes "/home/x/a.xml".
    if (!path.empty() && path[0] != '/') {
        std::error_code ec;
        std::filesystem::path full = std::filesystem::absolute(path, ec);
        if (!ec)
            path = full.lexically_normal().string();
    }
    // This is checked before parsing so an already-open file is not read again; OpenTemplate
    // repeats the same test.
    for (CChildFrame* child : mainFrame_->GetChildren()) {
        if (child->GetView()->GetPage() && child->GetDocument()->GetPathName() == path) {
            mainFrame_->ActivateChild(child);
            return child;
        }
    }
    CXMLTree tree;
    std::string reason;
    // Fails when LoadXML reports failure or the parsed tree has no root.
    if (!CTemplateFactory::LoadXML(path.c_str(), &tree, &reason) || !tree.GetRoot()) {
        DesignerUi::Get()->MessageBox(mainFrame_.get(), TemplateOpenFailureText(path, reason),
                                      MB_OK | MB_ICONEXCLAMATION);
        return nullptr;
    }
    return OpenTemplate(path, tree.GetRoot());
}

void CDesignerApp::OnHelp() {
    if (helpFileTooLong) {
        DesignerUi::Get()->MessageBox(
            mainFrame_.get(),
            "The help file path is longer than 260 characters and cannot be used:\n" +
                helpFileOption,
            MB_OK | MB_ICONEXCLAMATION);
        return;
    }
    // Without -H the installed user guide is opened. Without either, or
    // with a file the desktop cannot open, the user is told why nothing
    // appears.
    std::string help = helpFilePath;
    // Order of choice: the -H path, then userGuidePath, then the installed guide.
    if (help.empty())
        help = userGuidePath.empty() ? InstalledUserGuide() : userGuidePath;
    if (help.empty()) {
        DesignerUi::Get()->MessageBox(mainFrame_.get(),
                                      "No help file was given to the Template Designer "
                                      "(start it with -H and the path of the help file).",
                                      MB_OK | MB_ICONEXCLAMATION);
        return;
    }
    if (!DesignerUi::Get()->OpenHelpFile(help)) {
        DesignerUi::Get()->MessageBox(mainFrame_.get(),
                                      std::string("The help file could not be opened:\n") + help,
                                      MB_OK | MB_ICONEXCLAMATION);
    }
}

void CDesignerApp::OnAbout() {
    // The labels and buttons are children of the stack-allocated dialog and are destroyed with it
    // when the function returns.
    QDialog about(mainFrame_.get());
    about.setObjectName("AboutDialog100");
    about.setWindowTitle("About Template Designer");
    auto* layout = new QVBoxLayout(&about);
    auto* title = new QLabel(LoadDesignerString(IDS_APP_TITLE), &about);
    title->setObjectName("AppTitle");
    auto* version = new QLabel(QString("Version ") + kDesignerVersion, &about);
    version->setObjectName("Version");
    layout->addWidget(title);
    layout->addWidget(version);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, &about);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &about, &QDialog::accept);
    layout->addWidget(buttons);
    DesignerUi::Get()->RunDialog(&about);
}
