/*
 * Builds and runs the Designer's main window. Create assembles the menus, toolbars, status bar,
 * the two library docks and the tool palette in a fixed order, then restores the saved window
 * placement and dock layout. Every command in the DesignerCommands table becomes a QAction whose
 * trigger goes to OnCommand, and a 250 ms timer plus each menu opening keep the actions' enabled
 * states in step through IsCommandEnabled. Template windows are MDI subwindows reached through
 * GetChildren and GetActiveChild. On close, OnDestroyFrame saves placement, recent templates, dock
 * layout and editing settings at most once.
 */
#include "designer/main_frame.h"

#include <QAction>
#include <QCloseEvent>
#include <QDockWidget>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QLabel>
#include <QMdiArea>
#include <QMenuBar>
#include <QMimeData>
#include <QPointer>
#include <QScreen>
#include <QStatusBar>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QUrl>
#include <algorithm>

#include "designer/area_tool_bar.h"
#include "designer/child_frame.h"
#include "designer/commands.h"
#include "designer/designer_app.h"
#include "designer/library/library_panes.h"
#include "designer/library/thumbnail_renderer.h"
#include "designer/pane_menu.h"
#include "designer/resource_ids.h"
#include "designer/strings.h"
#include "designer/window_host_widget.h"
#include "designer/xml_editor_view.h"
#include "engine/ui/dir_tree_ctrl.h"
#include "engine/ui/template_view_ctrl.h"
#include "framework/template_page.h"
#include "platform/files.h"
#include "platform/message_box.h"
#include "platform/registry.h"

using namespace platform;

namespace {

// The framework's application profile, where the dock layout is kept.
constexpr const char* kProfileKey =
    "Software\\ZYN Systems\\Corvantis Template Designer\\ControlBar";

}  // namespace

// Only the title and drop acceptance are set here; menus, bars, panes and the MDI area do not
// exist until Create runs.
CMainFrame::CMainFrame(CDesignerApp* app) : app_(app) {
    setObjectName("MainFrame");
    setWindowTitle(LoadDesignerString(IDS_APP_TITLE));
    setAcceptDrops(true);
}

// OnDestroyFrame does nothing if closeEvent already ran it. The global default host is reset only
// while it is still this frame's, and each open view drops its page before the children go.
CMainFrame::~CMainFrame() {
    OnDestroyFrame();
    if (defaultHost_ && platform::GetDefaultHost() == defaultHost_)
        platform::SetDefaultHost(nullptr);
    // The MDI area reports activations while it is being taken down.
    if (mdi_)
        disconnect(mdi_, nullptr, this, nullptr);
    for (CChildFrame* child : GetChildren())
        child->GetView()->SetPage(nullptr);
}

QAction* CMainFrame::GetAction(unsigned id) const {
    auto it = actions_.find(id);
    return it == actions_.end() ? nullptr : it->second;
}

// Indices are 1-based: 1 to 4 give the four status panes, and anything else gives null.
QLabel* CMainFrame::GetStatusPane(int index) const {
    return index >= 1 && index <= 4 ? panes_[index - 1] : nullptr;
}

// The command id is stored in the action's data, which CreateMainToolBar reads back. The text
// falls back to the tooltip when the row has none, and a second row with the same id would replace
// the first in actions_.
QAction* CMainFrame::AddCommand(const CommandRow& row) {
    const unsigned id = row.id;
    QString text =
        row.text ? QString::fromUtf8(row.text) : QString::fromStdString(CommandTooltip(id));
    auto* action = new QAction(text, this);
    action->setData(id);
    action->setObjectName(QString("ID%1").arg(id));
    action->setStatusTip(QString::fromStdString(CommandPrompt(id)));
    std::string tip = CommandTooltip(id);
    if (!tip.empty())
        action->setToolTip(QString::fromStdString(tip));
    if (row.accelerator)
        action->setShortcut(QKeySequence(QString::fromUtf8(row.accelerator)));
    action->setCheckable(row.checkable);
    connect(action, &QAction::triggered, this, [this, id] { OnCommand(id); });
    actions_[id] = action;
    addAction(action);  // shortcuts work even while the menu bar is hidden
    return action;
}

void CMainFrame::CreateMenus() {
    // Every command gets its action; those with a menu place go into their
    // menu in table order, with a separator where the group changes.
    std::vector<QMenu*> menus;
    // A row's menu path is split at its first '/': the part before names the top-level menu, and
    // the whole path names a submenu. Example: "&File/Export" goes into a submenu "Export" of
    // "&File", kept under the key "&File/Export". The first top-level menu made becomes fileMenu_.
    std::map<std::string, QMenu*> byPath;
    std::map<QMenu*, int> lastGroup;
    for (const CommandRow& row : DesignerCommands()) {
        QAction* action = AddCommand(row);
        if (!row.menu)
            continue;
        std::string path = row.menu;
        std::size_t slash = path.find('/');
        std::string top = path.substr(0, slash);
        QMenu*& menu = byPath[top];
        // Groups are tracked per top-level menu, so a change of group adds the separator to the
        // top menu even when the item itself goes into a submenu.
        if (!menu) {
            menu = menuBar()->addMenu(QString::fromStdString(top));
            menus.push_back(menu);
            if (menus.size() == 1)
                fileMenu_ = menu;
            lastGroup[menu] = row.menuGroup;
        } else if (lastGroup[menu] != row.menuGroup) {
            menu->addSeparator();
            lastGroup[menu] = row.menuGroup;
        }
        QMenu* target = menu;
        if (slash != std::string::npos) {
            QMenu*& sub = byPath[path];
            if (!sub)
                sub = menu->addMenu(QString::fromStdString(path.substr(slash + 1)));
            target = sub;
        }
        target->addAction(action);
    }

    // The open template windows, listed under the Window menu's commands.
    if (QMenu* window = byPath["&Window"]) {
        // Everything after listStart is removed and rebuilt each time the menu opens. Items are
        // numbered from 1, as "&1 Title", and the active window's item is checked; the separator
        // hides when no window is open.
        QAction* listStart = window->addSeparator();
        connect(window, &QMenu::aboutToShow, this, [this, window, listStart] {
            bool after = false;
            for (QAction* a : window->actions()) {
                if (after)
                    window->removeAction(a), a->deleteLater();
                if (a == listStart)
                    after = true;
            }
            std::vector<CChildFrame*> children = GetChildren();
            listStart->setVisible(!children.empty());
            int n = 0;
            for (CChildFrame* child : children) {
                QString text = QString("&%1 %2").arg(++n).arg(child->windowTitle());
                QAction* a = window->addAction(text);
                a->setCheckable(true);
                a->setChecked(child == GetActiveChild());
                // The guard skips a window that closed between the menu opening and its item being
                // chosen.
                QPointer<CChildFrame> target(child);
                connect(a, &QAction::triggered, this, [this, target] {
                    if (target)
                        ActivateChild(target);
                });
            }
        });
    }

    // Opening any top-level menu refreshes every action's enabled state; RebuildRecentMenu returns
    // at once for menus without the recent item.
    for (QMenu* m : menus) {
        connect(m, &QMenu::aboutToShow, this, [this, m] {
            UpdateCommandUI();
            RebuildRecentMenu(m);
        });
    }
}

// CreateMenus must have made every action first, since GetAction's result is used unchecked. Rows
// are sorted by barSlot, stably so equal slots keep table order, and a separator goes in where the
// slot's tens digit changes: slots 11, 12, 21 give two buttons, a separator, then one button.
std::vector<QAction*> CMainFrame::FillToolBar(QToolBar* bar, CommandBar which) {
    std::vector<const CommandRow*> rows;
    for (const CommandRow& row : DesignerCommands()) {
        if (row.bar == which)
            rows.push_back(&row);
    }
    std::stable_sort(rows.begin(), rows.end(), [](const CommandRow* a, const CommandRow* b) {
        return a->barSlot < b->barSlot;
    });
    std::vector<QAction*> added;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        if (i > 0 && rows[i]->barSlot / 10 != rows[i - 1]->barSlot / 10)
            bar->addSeparator();
        QAction* action = GetAction(rows[i]->id);
        action->setIcon(CommandIcon(*rows[i]));
        bar->addAction(action);
        added.push_back(action);
    }
    return added;
}

void CMainFrame::CreateMainToolBar() {
    mainToolBar_ = new QToolBar("Standard", this);
    mainToolBar_->setObjectName("MainToolBar");
    mainToolBar_->setIconSize(QSize(16, 15));
    mainToolBar_->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    QFontMetrics fm(mainToolBar_->font());
    for (QAction* action : FillToolBar(mainToolBar_, CommandBar::kMain)) {
        // The label under the image: the last line of the command's prompt.
        action->setIconText(
            QString::fromStdString(CommandTooltip(action->data().toUInt())).trimmed());
        // Each button is at least the 16-pixel image plus 7 wide, or the label plus 10 if wider; a
        // 40-pixel label gives a minimum width of 50.
        if (auto* button = qobject_cast<QToolButton*>(mainToolBar_->widgetForAction(action))) {
            int label = fm.horizontalAdvance(action->iconText());
            button->setMinimumWidth(std::max(16 + 7, label + 10));
            button->setMinimumHeight(15 + fm.height() + 7);
        }
    }
    addToolBar(Qt::TopToolBarArea, mainToolBar_);
}

void CMainFrame::CreateArrangeToolBar() {
    arrangeToolBar_ = new QToolBar("Arrange", this);
    arrangeToolBar_->setObjectName("ArrangeToolBar");
    arrangeToolBar_->setIconSize(QSize(16, 15));
    FillToolBar(arrangeToolBar_, CommandBar::kArrange);
    addToolBar(Qt::TopToolBarArea, arrangeToolBar_);
}

void CMainFrame::CreateStatusBar() {
    QStatusBar* bar = statusBar();
    const int widths[4] = {80, 80, 90, 70};
    // Each pane is named after its indicator id, counting up from ID_INDICATOR_FIRST.
    for (int i = 0; i < 4; ++i) {
        panes_[i] = new QLabel(bar);
        panes_[i]->setObjectName(QString("Indicator%1").arg(ID_INDICATOR_FIRST + i));
        // The classic widths are the least a pane takes; a longer text in a
        // larger desktop font widens its pane instead of being cut off.
        panes_[i]->setMinimumWidth(widths[i]);
        panes_[i]->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        bar->addPermanentWidget(panes_[i]);
    }
    const QString idle = LoadDesignerString(IDS_IDLE);
    // Whenever the temporary message clears, the idle text is put back, so the message area never
    // stays blank.
    connect(bar, &QStatusBar::messageChanged, this, [bar, idle](const QString& text) {
        if (text.isEmpty())
            bar->showMessage(idle);
    });
    bar->showMessage(idle);
}

void CMainFrame::CreateDockPanes() {
    setDockOptions(QMainWindow::AnimatedDocks | QMainWindow::AllowNestedDocks);
    // Each dock's object name, "ControlBar-" plus its bar id, is also the name of its saved sizes
    // and its entry in the saved "Bars" list, so changing it makes RestoreDockLayout ignore an
    // older layout.
    auto makePane = [this](unsigned titleId, unsigned barId, QWidget* content) {
        auto* dock = new QDockWidget(LoadDesignerString(titleId), this);
        dock->setObjectName(QString("ControlBar-%1").arg(barId));
        dock->setAllowedAreas(Qt::AllDockWidgetAreas);
        dock->setWidget(content);
        addDockWidget(Qt::LeftDockWidgetArea, dock);
        return dock;
    };
    templateViewPane_ = new CTemplateViewBar(this, this);
    templateViewBar_ = makePane(IDS_TEMPLATE_VIEW, ID_TEMPLATE_VIEW_BAR, templateViewPane_);
    dirTreePane_ = new CDirTreeBar(this);
    dirTreeBar_ = makePane(IDS_DIRECTORY_TREE, ID_DIRECTORY_TREE_BAR, dirTreePane_);
    if (app_) {
        templateViewPane_->SetRenderer(
            std::make_unique<CDesignerThumbnailRenderer>(&app_->GetManager()));
    }
    // After connecting, a failed fill copies the tree pane's hint into the view pane, so both
    // panes say why no library is shown.
    ConnectLibraryPanes(dirTreePane_, templateViewPane_, this);
    // Filling the folder tree: the library under "TemplateDir".
    if (!dirTreePane_->FillTree())
        templateViewPane_->SetHint(dirTreePane_->GetHint()->text());
}

CDirTreeCtrl* CMainFrame::GetDirTree() const {
    return dirTreePane_ ? dirTreePane_->GetTree() : nullptr;
}

TemplateViewCtrl* CMainFrame::GetTemplateList() const {
    return templateViewPane_ ? templateViewPane_->GetList() : nullptr;
}

// Without a decodable saved placement the frame opens at 1024 by 720. Saved sizes are clamped, so
// a saved width of 200 becomes 320, and a rectangle touching no screen's available area keeps only
// its size. A maximized placement reopens maximized; any other, minimized included, reopens
// normal.
void CMainFrame::RestorePlacement() {
    auto raw = user_settings::ReadBinary("WindowPosition");
    std::optional<WindowPlacement> placement = raw ? DecodePlacement(*raw) : std::nullopt;
    if (!placement) {
        resize(1024, 720);
        show();
        return;
    }
    WindowPlacement p = PlacementToRestore(*placement);
    int w = std::clamp(p.right - p.left, 320, 16384);
    int h = std::clamp(p.bottom - p.top, 240, 16384);
    QRect wanted(p.left, p.top, w, h);
    // A placement saved on a screen that is gone would hide the frame.
    bool onScreen = false;
    for (QScreen* screen : QGuiApplication::screens()) {
        if (screen->availableGeometry().intersects(wanted))
            onScreen = true;
    }
    if (onScreen) {
        setGeometry(wanted);
    } else {
        resize(w, h);
    }
    if (p.showCmd == kShowMaximized) {
        showMaximized();
    } else {
        showNormal();
    }
}

// A maximized or minimized frame saves its normal rectangle, so reopening restores the unmaximized
// size. Right and bottom are left plus width and top plus height, which RestorePlacement subtracts
// back: left 100 and width 800 save right 900 and restore width 800.
void CMainFrame::SavePlacement() {
    WindowPlacement p;
    QRect normal = isMaximized() || isMinimized() ? normalGeometry() : geometry();
    if (!normal.isValid())
        normal = geometry();
    p.showCmd = isMinimized() ? kShowMinimized : isMaximized() ? kShowMaximized : kShowNormal;
    p.left = normal.left();
    p.top = normal.top();
    p.right = normal.left() + normal.width();
    p.bottom = normal.top() + normal.height();
    user_settings::WriteBinary("WindowPosition", EncodePlacement(p));
}

void CMainFrame::RestoreDockLayout() {
    HKEY key = nullptr;
    if (RegOpenKeyEx(HKEY_CURRENT_USER, kProfileKey, 0, KEY_READ, &key) != ERROR_SUCCESS)
        return;
    // Each value must exist with the expected type and be at most 1 MiB, or nothing is restored.
    auto read = [key](const char* name, DWORD wantType) -> std::optional<std::vector<BYTE>> {
        DWORD type = 0, size = 0;
        if (RegQueryValueEx(key, name, nullptr, &type, nullptr, &size) != ERROR_SUCCESS ||
            type != wantType || size > (1u << 20)) {
            return std::nullopt;
        }
        std::vector<BYTE> data(size);
        if (RegQueryValueEx(key, name, nullptr, &type, data.data(), &size) != ERROR_SUCCESS) {
            return std::nullopt;
        }
        data.resize(size);
        return data;
    };
    auto bars = read("Bars", REG_SZ);
    auto state = read("State", REG_BINARY);
    RegCloseKey(key);
    if (!bars || !state)
        return;
    // Every bar the layout names must still exist, or the layout is ignored.
    std::string names(bars->begin(), bars->end());
    // The Bars text is cut at its first NUL. The start <= size test lets the last name after the
    // final comma be checked, and empty names are skipped. Example: "A,B" checks A, then B with no
    // comma after it, then stops.
    names = names.substr(0, names.find('\0'));
    std::size_t start = 0;
    while (start <= names.size()) {
        std::size_t comma = names.find(',', start);
        std::string name =
            names.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
        if (!name.empty() && !findChild<QWidget*>(QString::fromStdString(name)))
            return;
        if (comma == std::string::npos)
            break;
        start = comma + 1;
    }
    // Saved pane sizes are applied before restoreState: a dock on the top or bottom edge takes its
    // saved height, one on a side its saved width, clamped to 40 to 4000 pixels.
    for (QDockWidget* dock : {dirTreeBar_, templateViewBar_}) {
        std::string value = dock->objectName().toStdString();
        if (auto raw = user_settings::ReadBinary(value.c_str())) {
            if (auto sizes = DecodePaneSizes(*raw)) {
                Qt::DockWidgetArea area = dockWidgetArea(dock);
                bool horizontal = area == Qt::TopDockWidgetArea || area == Qt::BottomDockWidgetArea;
                const auto& pair = horizontal ? sizes->horizontal : sizes->vertical;
                int extent = std::clamp(horizontal ? pair[1] : pair[0], 40, 4000);
                resizeDocks({dock}, {extent}, horizontal ? Qt::Vertical : Qt::Horizontal);
            }
        }
    }
    restoreState(QByteArray(reinterpret_cast<const char*>(state->data()),
                            static_cast<qsizetype>(state->size())));
}

// The stored sizes are read back first, so only the slot for the dock's current placement
// (floating, top or bottom, or side) is overwritten and the other two keep their earlier values.
void CMainFrame::SaveDockLayout() {
    for (QDockWidget* dock : {dirTreeBar_, templateViewBar_}) {
        if (!dock)
            continue;
        std::string value = dock->objectName().toStdString();
        PaneSizes sizes;
        if (auto raw = user_settings::ReadBinary(value.c_str())) {
            if (auto old = DecodePaneSizes(*raw))
                sizes = *old;
        }
        std::array<std::int32_t, 2> now{dock->width(), dock->height()};
        Qt::DockWidgetArea area = dockWidgetArea(dock);
        if (dock->isFloating()) {
            sizes.floating = now;
        } else if (area == Qt::TopDockWidgetArea || area == Qt::BottomDockWidgetArea) {
            sizes.horizontal = now;
        } else {
            sizes.vertical = now;
        }
        user_settings::WriteBinary(value.c_str(), EncodePaneSizes(sizes));
    }
    HKEY key = nullptr;
    if (RegCreateKeyEx(HKEY_CURRENT_USER, kProfileKey, 0, nullptr, REG_OPTION_NON_VOLATILE,
                       KEY_WRITE | KEY_READ, nullptr, &key, nullptr) != ERROR_SUCCESS) {
        return;
    }
    // Bars lists the bars that exist, comma separated and in a fixed order. The REG_SZ length
    // counts the terminating NUL.
    std::string bars;
    for (QObject* bar : std::initializer_list<QObject*>{mainToolBar_, arrangeToolBar_, palette_,
                                                        templateViewBar_, dirTreeBar_}) {
        if (!bar)
            continue;
        if (!bars.empty())
            bars += ',';
        bars += bar->objectName().toStdString();
    }
    RegSetValueEx(key, "Bars", 0, REG_SZ, bars.c_str(), static_cast<DWORD>(bars.size() + 1));
    QByteArray state = saveState();
    RegSetValueEx(key, "State", 0, REG_BINARY, state.constData(), static_cast<DWORD>(state.size()));
    RegCloseKey(key);
}

// The order matters: actions exist before the toolbars look them up, the palette exists before
// RestoreDockLayout checks the saved bar names, and the dock panes exist before the start template
// is selected. A palette that fails to build makes Create return false with created_ unset, so
// OnDestroyFrame later saves nothing.
bool CMainFrame::Create() {
    // 1. The frame itself.
    if (app_ && app_->HasCaller()) {
        // When a caller is linked, the title bar offers no minimize button.
        setWindowFlags(windowFlags() & ~Qt::WindowMinimizeButtonHint);
    }
    mdi_ = new QMdiArea(this);
    mdi_->setObjectName("MdiArea");
    mdi_->setBackground(QBrush(QColor(128, 128, 128)));
    setCentralWidget(mdi_);
    // No active window clears the status panes; an active subwindow that is not a CChildFrame
    // leaves them as they are.
    connect(mdi_, &QMdiArea::subWindowActivated, this, [this](QMdiSubWindow* w) {
        if (auto* child = qobject_cast<CChildFrame*>(w))
            UpdateStatusPanes(child->GetView()->GetPage());
        else if (!w)
            UpdateStatusPanes(nullptr);
        UpdateCommandUI();
    });
    CreateMenus();
    defaultHost_ = new CWindowHostWidget(this);
    defaultHost_->hide();
    platform::SetDefaultHost(defaultHost_);
    // 2. Placement.
    RestorePlacement();
    // 3. Recent templates.
    recent_ = LoadRecentTemplates();
    // 4. - 6. Main toolbar, status bar, docking panes.
    CreateMainToolBar();
    CreateStatusBar();
    CreateDockPanes();
    // 8. Arrange toolbar.
    CreateArrangeToolBar();
    // 9. The area-tool palette.
    palette_ = new CAreaToolBar(this, app_ ? &app_->GetManager().toolManager : nullptr);
    if (!palette_->Build())
        return false;
    addToolBar(Qt::LeftToolBarArea, palette_);
    // 7. The saved layout (once every bar it may name exists).
    RestoreDockLayout();
    OfferPaneMenu(this);
    // 11. The template the library panes will select.
    startSelection_.clear();
    // The template named at start wins when its file exists, else the most recent one if its file
    // exists; otherwise nothing is selected.
    if (app_ && !app_->startTemplate.empty() && FileExists(app_->startTemplate)) {
        startSelection_ = app_->startTemplate;
    } else if (!recent_[0].empty() && FileExists(recent_[0])) {
        startSelection_ = recent_[0];
    }
    SelectStartTemplate();
    // 12. Shared editing settings.
    if (app_) {
        EditingSettings::Load(app_->GetManager(), app_->currentPrinter);
        GetAction(ID_TOOLS_SHOW_ORDER)->setChecked(app_->GetManager().toolManager.ShowZOrder != 0);
    }
    // Command enabling follows the state while the Designer is idle.
    auto* idle = new QTimer(this);
    connect(idle, &QTimer::timeout, this, [this] { UpdateCommandUI(); });
    idle->start(250);
    UpdateCommandUI();
    created_ = true;
    // 13. The caller learns the frame is up.
    if (app_ && app_->GetCallerLink()) {
        app_->GetCallerLink()->FrameCreated(static_cast<std::uint64_t>(winId()));
    }
    return true;
}

// The folder is expanded in the tree first, and only when that succeeds is the template selected
// by the title derived from its file name.
void CMainFrame::SelectStartTemplate() {
    if (startSelection_.empty() || !GetDirTree())
        return;
    PathParts parts = SplitPath(startSelection_);
    if (GetDirTree()->ExpandPath(parts.folder, TRUE))
        GetTemplateList()->SelectTemplate(CPageTemplate::TitleOf(parts.name));
}

// Works only on the menu whose tenth action is the "Recent Templates" item, compared without case;
// any other menu returns at once.
void CMainFrame::RebuildRecentMenu(QMenu* menu) {
    const QList<QAction*> items = menu ? menu->actions() : QList<QAction*>();
    if (items.size() <= 9 || items[9]->text().compare("Recent Templates", Qt::CaseInsensitive) != 0)
        return;
    QAction* submenuItem = items[9];
    recentOpening_ = 0;
    if (recentList_.GetCount() > 0)
        recentList_.PurgeTemplateList();
    int position = 0;
    for (int i = 0; i < kRecentCount; ++i) {
        if (recent_[i].empty())
            continue;
        // AddOneTemplate returning position + 1 means the list grew by this entry; any other
        // result clears the slot in recent_, so a file that no longer loads leaves the menu. Menu
        // positions therefore count loaded entries, not slots of recent_.
        if (recentList_.AddOneTemplate(recent_[i]) == position + 1) {
            const CPageTemplate* t = recentList_.GetNthTemplate(position);
            QString text = QString::fromStdString(t->GetName() + ": " + t->GetTitle());
            // Doubling '&' keeps a name or title from turning a letter into a mnemonic.
            text.replace('&', "&&");
            if (QAction* action = GetAction(ID_FILE_MRU_FIRST + position)) {
                action->setText(text);
                action->setVisible(true);
                action->setEnabled(true);
            }
            ++position;
        } else {
            recent_[i].clear();
        }
    }
    // Unused MRU actions get placeholder texts and are hidden; the submenu item is enabled only
    // when at least one entry is shown.
    for (int p = position; p < kRecentCount; ++p) {
        if (QAction* action = GetAction(ID_FILE_MRU_FIRST + p)) {
            action->setText(QString("MRU %1").arg(p + 1));
            action->setVisible(false);
        }
    }
    submenuItem->setEnabled(position > 0);
}

// A save through the dialog may have made a file in any folder, so the whole tree is refreshed; a
// plain save refreshes only the list, and only when the file's folder equals the list's folder
// with a '/' appended.
void CMainFrame::TemplateSaved(const std::string& path, bool throughDialog) {
    if (!GetDirTree() || GetDirTree()->GetRootPath().empty())
        return;
    if (throughDialog) {
        GetDirTree()->DIRTREE_Refresh();
    } else if (SplitPath(path).folder == GetTemplateList()->GetFolder() + "/") {
        GetTemplateList()->TEMPLATEVIEW_Refresh();
    }
}

void CMainFrame::AddRecent(const std::string& path) {
    AddRecentTemplate(recent_, path);
}

// index counts the entries RebuildRecentMenu loaded into recentList_, not slots of recent_, and
// recentOpening_ keeps it 1-based. The path moves to the front of the recent list; when the tree
// can expand its folder, the template is selected and opened through the list, otherwise it is
// opened from its file.
void CMainFrame::OpenRecent(int index) {
    if (index < 0 || index >= kRecentCount)
        return;
    recentOpening_ = index + 1;
    const CPageTemplate* t = recentList_.GetNthTemplate(index);
    if (!t) {
        recent_[0].clear();
        return;
    }
    const std::string path = t->GetTemplateFile();
    const std::string title = t->GetTitle();
    AddRecent(path);
    PathParts parts = SplitPath(path);
    if (GetDirTree() && GetDirTree()->ExpandPath(parts.folder, TRUE)) {
        if (GetTemplateList()->SelectTemplate(title))
            templateViewPane_->OpenSelected();
    } else if (templateViewPane_) {
        // A template outside the library opens from its file.
        templateViewPane_->OpenTemplateFileSilently(path);
    }
}

// Windows whose "closed" property is set are left out even while they remain in the MDI area.
std::vector<CChildFrame*> CMainFrame::GetChildren() const {
    std::vector<CChildFrame*> children;
    if (!mdi_)
        return children;
    for (QMdiSubWindow* w : mdi_->subWindowList()) {
        auto* child = qobject_cast<CChildFrame*>(w);
        if (child && !child->property("closed").toBool())
            children.push_back(child);
    }
    return children;
}

CChildFrame* CMainFrame::GetActiveChild() const {
    if (!mdi_)
        return nullptr;
    auto* child = qobject_cast<CChildFrame*>(mdi_->currentSubWindow());
    if (child && child->property("closed").toBool())
        return nullptr;
    return child;
}

CXMLEditorView* CMainFrame::GetActiveView() const {
    CChildFrame* child = GetActiveChild();
    return child ? child->GetView() : nullptr;
}

CChildFrame* CMainFrame::NewChild(bool maximized) {
    auto* child = new CChildFrame(this);
    mdi_->addSubWindow(child);
    if (maximized) {
        child->showMaximized();
    } else {
        child->show();
    }
    mdi_->setActiveSubWindow(child);
    return child;
}

void CMainFrame::ActivateChild(CChildFrame* child) {
    if (!child)
        return;
    mdi_->setActiveSubWindow(child);
    child->raise();
    child->GetView()->setFocus();
}

// A null page clears all four panes. The buffer starts zeroed and its last byte is forced to NUL,
// so text that fills it still ends inside it.
void CMainFrame::UpdateStatusPanes(CTemplatePage* page) {
    for (int i = 0; i < 4; ++i) {
        if (!panes_[i])
            continue;
        char text[256] = {};
        if (page)
            page->GetPropertyText(i, text, sizeof text);
        text[sizeof text - 1] = '\0';
        panes_[i]->setText(QString::fromUtf8(text));
    }
    statusBar()->update();
}

// A row without an enabled test is always disabled. A view-scoped command asks the active view and
// is disabled when there is none; any other gets the frame, the active view (possibly null) and
// its id.
bool CMainFrame::IsCommandEnabled(unsigned id) const {
    const CommandRow* row = FindCommand(id);
    if (!row || !row->enabled)
        return false;
    CXMLEditorView* view = GetActiveView();
    // A view command asks the active view.
    if (row->scope == CommandScope::kView)
        return view && view->IsCommandEnabled(id);
    return row->enabled({const_cast<CMainFrame*>(this), view, id});
}

void CMainFrame::UpdateCommandUI() {
    for (auto& [id, action] : actions_)
        action->setEnabled(IsCommandEnabled(id));
}

// The new state is the opposite of the shared flag, not of the check mark, so mark and flag agree
// again after any mismatch.
void CMainFrame::ToggleShowOrder() {
    QAction* action = GetAction(ID_TOOLS_SHOW_ORDER);
    if (!app_)
        return;
    // The check mark follows the command (a shortcut does not toggle it).
    bool shown = app_->GetManager().toolManager.ShowZOrder == 0;
    action->setChecked(shown);
    app_->GetManager().toolManager.ShowZOrder = shown ? 1 : 0;
    // The flag is shared by every page: all of them show the change.
    for (CChildFrame* child : GetChildren())
        child->GetView()->RepaintPage();
}

// Each pass closes the active child, or the first listed one when none is active. The first
// refusal stops the loop and returns false; otherwise it ends only when no child is listed.
bool CMainFrame::CloseAllChildren() {
    while (CChildFrame* child = GetActiveChild()
                                    ? GetActiveChild()
                                    : (GetChildren().empty() ? nullptr : GetChildren().front())) {
        if (!child->CloseFrame())
            return false;
    }
    return true;
}

// Unknown commands and rows without a handler return false. View commands are rechecked for
// enabling and return whether the view handled them; frame commands always run their handler and
// return true. Both refresh enabling afterwards, since the command may have changed it.
bool CMainFrame::OnCommand(unsigned id) {
    const CommandRow* row = FindCommand(id);
    if (!row || !row->handler)
        return false;
    if (row->scope == CommandScope::kView) {
        if (!IsCommandEnabled(id))
            return false;
        CXMLEditorView* view = GetActiveView();
        bool handled = view && view->OnCommand(id);
        UpdateCommandUI();
        return handled;
    }
    row->handler({this, GetActiveView(), id});
    UpdateCommandUI();
    return true;
}

// A refused close keeps the frame and all its windows; only when every child has closed are the
// settings saved.
void CMainFrame::closeEvent(QCloseEvent* event) {
    // Exit asks about every modified template first.
    if (!CloseAllChildren()) {
        event->ignore();
        return;
    }
    OnDestroyFrame();
    QMainWindow::closeEvent(event);
}

// Runs at most once, and only after Create succeeded. The caller is told first, with the most
// recent template, and is brought to the front after all saves.
void CMainFrame::OnDestroyFrame() {
    if (destroyed_ || !created_)
        return;
    destroyed_ = true;
    CallerLink* link = app_ ? app_->GetCallerLink() : nullptr;
    if (link)
        link->FrameClosing(static_cast<std::uint64_t>(winId()), recent_[0]);
    SavePlacement();
    SaveRecentTemplates(recent_);
    SaveDockLayout();
    if (app_)
        EditingSettings::Save(app_->GetManager(), app_->currentPrinter);
    if (link)
        link->BringCallerToFront();
}

void CMainFrame::dragEnterEvent(QDragEnterEvent* event) {
    if (event->mimeData()->hasUrls())
        event->acceptProposedAction();
}

// Returns how many files the app reported as opened; non-local URLs are skipped, and null data or
// no app opens nothing.
int CMainFrame::OpenDroppedFiles(const QMimeData* data) {
    int opened = 0;
    if (!app_ || !data)
        return 0;
    for (const QUrl& url : data->urls()) {
        if (url.isLocalFile() && app_->OpenTemplateFile(url.toLocalFile().toStdString()))
            ++opened;
    }
    return opened;
}

void CMainFrame::dropEvent(QDropEvent* event) {
    OpenDroppedFiles(event->mimeData());
    event->acceptProposedAction();
}
