/*
 * Builds the two library panes and wires them together. Each pane is a CLibraryPane that keeps its
 * control and a hint label in the same rectangle and shows either the control or the hint.
 * CDirTreeBar fills its folder tree from the "TemplateDir" setting, and CTemplateViewBar opens
 * templates from its list into the app. ConnectLibraryPanes sends each control's Notify signal
 * through the kActions table, so a notification from one control mostly drives the other pane.
 */
#include "designer/library/library_panes.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QResizeEvent>

#include "designer/designer_app.h"
#include "designer/main_frame.h"
#include "designer/settings.h"
#include "engine/template_factory.h"
#include "engine/template_list.h"
#include "engine/ui/dir_tree_ctrl.h"
#include "engine/ui/library_messages.h"
#include "engine/ui/template_view_ctrl.h"
#include "framework/designer_keys.h"
#include "platform/files.h"

namespace {

// Shown when the setting names no folder; it tells the user which setting to fill in and that the
// Designer must be started again.
constexpr const char* kNoLibraryHint =
    "No template library is set.\n\nName its folder in the value \"TemplateDir\" of "
    "[HKEY_CURRENT_USER\\Software\\ZYN Systems\\Corvantis\\Template Designer] in "
    "~/.config/corvantis/user.reg (or in the machine's settings) and start the Designer "
    "again.";

// What a pane does for each notification of its controls.
struct Panes {
    CDirTreeBar* treeBar;
    CTemplateViewBar* viewBar;
    CMainFrame* frame;
};
using Action = void (*)(const Panes&, qint64 param, const std::string& path);
struct LibraryAction {
    unsigned message;
    Action action;
};

// Copy and cut both arm the tree's paste of templates, and paste and move both clear the list's
// remembered selection; a message code with no row here is ignored.
const LibraryAction kActions[] = {
    // From the folder tree.
    {library_messages::kFolderChosen,
     [](const Panes& p, qint64 flag, const std::string& folder) {
         p.viewBar->GetList()->SetupTemplateList(flag != 0, folder);
     }},
    {library_messages::kFocusToList,
     [](const Panes& p, qint64, const std::string&) { p.viewBar->GetList()->setFocus(); }},
    {library_messages::kTemplatesPasted,
     [](const Panes& p, qint64, const std::string&) {
         p.viewBar->GetList()->ClearSelectedTemplateNamesList();
     }},
    {library_messages::kTemplatesMoved,
     [](const Panes& p, qint64, const std::string&) {
         p.viewBar->GetList()->ClearSelectedTemplateNamesList();
     }},
    {library_messages::kTemplatesDropped,
     [](const Panes& p, qint64, const std::string&) { p.viewBar->GetList()->HandleDragDrop(); }},
    // From the template list.
    {library_messages::kOpenTemplate,
     [](const Panes& p, qint64 n, const std::string&) {
         p.viewBar->OpenTemplateAt(static_cast<int>(n));
     }},
    {library_messages::kNewTemplate,
     [](const Panes& p, qint64, const std::string&) {
         if (p.frame && p.frame->GetApp())
             p.frame->GetApp()->OnFileNew();
     }},
    {library_messages::kTemplatesCopied,
     [](const Panes& p, qint64, const std::string&) {
         p.treeBar->GetTree()->SetPasteTemplatesFlag(1);
     }},
    {library_messages::kTemplatesCut,
     [](const Panes& p, qint64, const std::string&) {
         p.treeBar->GetTree()->SetPasteTemplatesFlag(1);
     }},
    {library_messages::kDragStarted,
     [](const Panes& p, qint64, const std::string&) { p.treeBar->GetTree()->SetPasteFlag(1); }},
    {library_messages::kFocusToTree,
     [](const Panes& p, qint64, const std::string&) { p.treeBar->GetTree()->setFocus(); }},
};

// A linear search: the first row whose code matches runs and the search stops, so a duplicated
// code would only ever reach its first row. The path arrives as bytes and is passed on as a
// std::string.
void Dispatch(const Panes& panes, unsigned message, qint64 param, const QByteArray& path) {
    for (const LibraryAction& a : kActions) {
        if (a.message == message) {
            a.action(panes, param, path.toStdString());
            return;
        }
    }
}

}  // namespace

// Example: a 200 by 150 pane gives the rectangle at (2, 4), 195 by 143; a pane 5 pixels wide or
// less, or 7 high or less, gives an invalid rectangle, and the control then gets an empty
// geometry.
void PlaceInPane(QWidget* pane, QWidget* control) {
    QRect r = pane->rect().adjusted(2, 4, -3, -3);
    control->setGeometry(r.isValid() ? r : QRect());
}

CLibraryPane::CLibraryPane(QWidget* parent) : QWidget(parent) {
    hint_ = new QLabel(this);
    hint_->setObjectName("LibraryHint");
    hint_->setWordWrap(true);
    hint_->setAlignment(Qt::AlignTop | Qt::AlignLeft);
    hint_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    hint_->hide();
}

// Non-empty text shows the hint and hides the control; empty text does the reverse, which is how a
// later successful FillTree brings the control back.
void CLibraryPane::SetHint(const QString& text) {
    hint_->setText(text);
    hint_->setVisible(!text.isEmpty());
    if (control_)
        control_->setVisible(text.isEmpty());
}

// Control and hint get the same rectangle; SetHint's visibility settings decide which one is seen.
void CLibraryPane::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    if (control_)
        PlaceInPane(this, control_);
    PlaceInPane(this, hint_);
}

CDirTreeBar::CDirTreeBar(QWidget* parent) : CLibraryPane(parent) {
    setObjectName("DirTreeBar");
    tree_ = new CDirTreeCtrl(this);
    control_ = tree_;
}

// The checks run in order and each failure leaves its own hint and returns false: no setting, then
// a folder that neither exists nor can be made with its parents, then a tree that will not
// initialise. Only success clears the hint.
bool CDirTreeBar::FillTree() {
    const std::string root = user_settings::ReadFolder(designer_keys::kTemplateDir);
    if (root.empty()) {
        SetHint(kNoLibraryHint);
        return false;
    }
    if (!platform::IsDirectory(root) &&
        !QDir().mkpath(QFile::decodeName(QByteArray::fromStdString(root)))) {
        SetHint(QString("The template library folder \"%1\" is not there and could not be made.")
                    .arg(QString::fromStdString(root)));
        return false;
    }
    if (!tree_->Init(root)) {
        SetHint(QString("The template library folder \"%1\" cannot be read.")
                    .arg(QString::fromStdString(root)));
        return false;
    }
    SetHint(QString());
    return true;
}

CTemplateViewBar::CTemplateViewBar(QWidget* parent, CMainFrame* frame)
    : CLibraryPane(parent), frame_(frame) {
    setObjectName("TemplateViewBar");
    list_ = new TemplateViewCtrl(this);
    control_ = list_;
}

CTemplateViewBar::~CTemplateViewBar() {
    // The list's worker stops before the renderer goes.
    delete list_;
    list_ = nullptr;
    control_ = nullptr;
}

// The pane owns the renderer; the list is given only its raw pointer.
void CTemplateViewBar::SetRenderer(std::unique_ptr<ThumbnailRenderer> renderer) {
    renderer_ = std::move(renderer);
    list_->SetThumbnailRenderer(renderer_.get());
}

// Nothing opens when the list has no current template list or GetNthTemplate gives no template for
// n.
bool CTemplateViewBar::OpenTemplateAt(int n) {
    if (!list_->GetCurrentTemplateList())
        return false;
    CPageTemplate* t = list_->GetNthTemplate(n);
    if (!t)
        return false;
    return OpenTemplateFileSilently(t->GetTemplateFile());
}

// The member tree_ is reused for every open: after the app opens a window from the parsed root,
// that root is taken out of the tree and deleted, so the next load starts empty. Without an app
// nothing loads and the cursor is untouched; otherwise the wait cursor is restored whatever the
// outcome.
bool CTemplateViewBar::OpenTemplateFileSilently(const std::string& path) {
    CDesignerApp* app = frame_ ? frame_->GetApp() : nullptr;
    if (!app)
        return false;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    path_ = path;
    bool opened = false;
    if (CTemplateFactory::LoadXML(path_.c_str(), &tree_) && tree_.GetRoot()) {
        opened = app->OpenTemplate(path_, tree_.GetRoot()) != nullptr;
        delete tree_.SetRoot(nullptr);
    }
    QApplication::restoreOverrideCursor();
    return opened;
}

int CTemplateViewBar::OpenSelected() {
    int opened = 0;
    for (int n : list_->GetSelectedTemplates()) {
        if (OpenTemplateAt(n))
            ++opened;
    }
    return opened;
}

// The lambda keeps its own copy of the three pointers. Each connection's context object is the
// other pane, so the connection is dropped once that pane is destroyed.
void ConnectLibraryPanes(CDirTreeBar* treeBar, CTemplateViewBar* viewBar, CMainFrame* frame) {
    const Panes panes{treeBar, viewBar, frame};
    auto relay = [panes](unsigned message, qint64 param, const QByteArray& path) {
        Dispatch(panes, message, param, path);
    };
    QObject::connect(treeBar->GetTree(), &CDirTreeCtrl::Notify, viewBar, relay);
    QObject::connect(viewBar->GetList(), &TemplateViewCtrl::Notify, treeBar, relay);
}
