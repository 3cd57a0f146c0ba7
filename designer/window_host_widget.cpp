/*
 * Shows a tree of platform windows inside one Qt widget. CWindowHostWidget owns a WindowManager,
 * feeds it Qt mouse, key, focus-loss and resize events, and paints the manager's backing-store
 * bitmap. It also serves the windows as their host for popup menus, message boxes, cursors, key
 * state and embedded Qt widgets. Posted messages are drained by ProcessIdle, reached through a
 * zero-delay timer that RequestIdleProcessing schedules at most once at a time. Free helpers turn
 * platform bitmaps, icons, cursors and Qt key codes into their counterparts.
 */
#include "designer/window_host_widget.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QTimer>

#include "designer/designer_ui.h"
#include "platform/menu.h"

using namespace platform;

// The first QImage only views the bitmap's pixels; copy() gives the result its own buffer, so it
// stays valid after the bitmap changes or goes. An empty bitmap gives a null image.
QImage ImageOfBitmap(const Bitmap& bitmap) {
    if (bitmap.IsEmpty())
        return QImage();
    // Cairo's 32-bit pixels have the layout of Qt's (premultiplied) RGB32.
    QImage view(bitmap.Data(), bitmap.Width(), bitmap.Height(), bitmap.Stride(),
                bitmap.HasAlpha() ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32);
    return view.copy();
}

// A null handle, or one without an image, gives an empty icon.
QIcon IconOfHandle(HICON icon) {
    if (!icon || !icon->image())
        return QIcon();
    return QIcon(QPixmap::fromImage(ImageOfBitmap(*icon->image())));
}

// A null handle gives the arrow. A custom cursor is built from its image with its hot spot, and
// each standard shape maps to the matching Qt shape. Arrow, and any shape not listed, falls
// through to the arrow.
QCursor CursorOfHandle(HCURSOR cursor) {
    if (!cursor)
        return QCursor(Qt::ArrowCursor);
    if (!cursor->IsStandard()) {
        return QCursor(QPixmap::fromImage(ImageOfBitmap(*cursor->image())), cursor->hotSpot().x,
                       cursor->hotSpot().y);
    }
    switch (cursor->shape()) {
        case StandardCursor::IBeam:
            return QCursor(Qt::IBeamCursor);
        case StandardCursor::Wait:
            return QCursor(Qt::WaitCursor);
        case StandardCursor::Cross:
            return QCursor(Qt::CrossCursor);
        case StandardCursor::SizeNWSE:
            return QCursor(Qt::SizeFDiagCursor);
        case StandardCursor::SizeNESW:
            return QCursor(Qt::SizeBDiagCursor);
        case StandardCursor::SizeWE:
            return QCursor(Qt::SizeHorCursor);
        case StandardCursor::SizeNS:
            return QCursor(Qt::SizeVerCursor);
        case StandardCursor::SizeAll:
            return QCursor(Qt::SizeAllCursor);
        case StandardCursor::No:
            return QCursor(Qt::ForbiddenCursor);
        case StandardCursor::Hand:
            return QCursor(Qt::PointingHandCursor);
        case StandardCursor::AppStarting:
            return QCursor(Qt::BusyCursor);
        case StandardCursor::Arrow:
            break;
    }
    return QCursor(Qt::ArrowCursor);
}

// Letters and digits share their codes with Qt's, e.g. Qt::Key_A is 'A'. Function keys keep their
// offset, so F3 gives VK_F1 + 2. Any other key gives 0, which callers take as no virtual key.
UINT VirtualKeyOfQtKey(int key) {
    if (key >= Qt::Key_A && key <= Qt::Key_Z)
        return static_cast<UINT>(key);  // same codes
    if (key >= Qt::Key_0 && key <= Qt::Key_9)
        return static_cast<UINT>(key);
    if (key >= Qt::Key_F1 && key <= Qt::Key_F24)
        return VK_F1 + static_cast<UINT>(key - Qt::Key_F1);
    switch (key) {
        case Qt::Key_Left:
            return VK_LEFT;
        case Qt::Key_Up:
            return VK_UP;
        case Qt::Key_Right:
            return VK_RIGHT;
        case Qt::Key_Down:
            return VK_DOWN;
        case Qt::Key_Backspace:
            return VK_BACK;
        case Qt::Key_Tab:
            return VK_TAB;
        case Qt::Key_Return:
        case Qt::Key_Enter:
            return VK_RETURN;
        case Qt::Key_Shift:
            return VK_SHIFT;
        case Qt::Key_Control:
            return VK_CONTROL;
        case Qt::Key_Alt:
            return VK_MENU;
        case Qt::Key_Escape:
            return VK_ESCAPE;
        case Qt::Key_Space:
            return VK_SPACE;
        case Qt::Key_PageUp:
            return VK_PRIOR;
        case Qt::Key_PageDown:
            return VK_NEXT;
        case Qt::Key_End:
            return VK_END;
        case Qt::Key_Home:
            return VK_HOME;
        case Qt::Key_Insert:
            return VK_INSERT;
        case Qt::Key_Delete:
            return VK_DELETE;
        default:
            return 0;
    }
}

// The manager starts with a 0 by 0 root, and resizeEvent sets the real size. Mouse tracking lets
// moves arrive with no button held, and strong focus lets key events arrive. The opaque-paint flag
// fits paintEvent, which covers the whole area it is given. The desktop's double-click interval is
// handed on so the manager detects double clicks on the same timing.
CWindowHostWidget::CWindowHostWidget(QWidget* parent)
    : QWidget(parent), manager_(std::make_unique<WindowManager>(this, 0, 0)) {
    setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_OpaquePaintEvent);
    manager_->SetDoubleClickTime(static_cast<std::uint32_t>(QApplication::doubleClickInterval()));
}

CWindowHostWidget::~CWindowHostWidget() {
    // The windows go before the widget they are shown in.
    manager_.reset();
}

void CWindowHostWidget::ProcessIdle() {
    // The flag is cleared before draining, so a message posted during the drain can schedule
    // another pass.
    idlePending_ = false;
    if (manager_)
        manager_->ProcessPostedMessages();
}

void CWindowHostWidget::InvalidateHost(const Rect& r) {
    update(QRect(r.left, r.top, r.Width(), r.Height()));
}

void CWindowHostWidget::SetHostCursor(HCURSOR cursor) {
    setCursor(CursorOfHandle(cursor));
}

// Recurses into submenus. Each command id is stored as the action's data so TrackPopupMenu can
// return it. An action is made checkable only when its item is checked.
void CWindowHostWidget::FillQMenu(QMenu* qmenu, const Menu& menu) {
    for (const Menu::Item& item : menu.items()) {
        if (item.IsSeparator()) {
            qmenu->addSeparator();
            continue;
        }
        // Qt marks mnemonics with "&" as well.
        QString text = QString::fromStdString(item.text);
        if (item.subMenu) {
            QMenu* sub = qmenu->addMenu(text);
            sub->setEnabled(item.IsEnabled());
            FillQMenu(sub, *item.subMenu);
            continue;
        }
        QAction* action = qmenu->addAction(text);
        action->setData(item.id);
        action->setEnabled(item.IsEnabled());
        if (item.IsChecked()) {
            action->setCheckable(true);
            action->setChecked(true);
        }
    }
}

// Flags and owner are ignored. exec blocks until the menu closes and returns the chosen id, or 0
// when it is dismissed.
UINT CWindowHostWidget::TrackPopupMenu(const Menu& menu, Point screenPoint, UINT flags,
                                       Window* owner) {
    (void)flags, (void)owner;
    QMenu qmenu(this);
    FillQMenu(&qmenu, menu);
    QAction* chosen = qmenu.exec(QPoint(screenPoint.x, screenPoint.y));
    return chosen ? chosen->data().toUInt() : 0;
}

int CWindowHostWidget::ShowMessageBox(Window* owner, std::string_view text,
                                      std::string_view caption, UINT type) {
    (void)owner, (void)caption;
    // Owner and caption are ignored; the text and the type go to DesignerUi's MessageBox.
    return DesignerUi::Get()->MessageBox(this, std::string(text), type);
}

bool CWindowHostWidget::IsKeyDown(int virtualKey) const {
    // Shift, Control and Alt are asked of Qt live. Any other key comes from keysDown_, which the
    // key events fill and empty and a loss of focus clears.
    Qt::KeyboardModifiers mods = QGuiApplication::queryKeyboardModifiers();
    switch (virtualKey) {
        case VK_SHIFT:
            return mods & Qt::ShiftModifier;
        case VK_CONTROL:
            return mods & Qt::ControlModifier;
        case VK_MENU:
            return mods & Qt::AltModifier;
        default:
            return keysDown_.count(static_cast<UINT>(virtualKey)) != 0;
    }
}

Point CWindowHostWidget::GetScreenOrigin() const {
    QPoint p = mapToGlobal(QPoint(0, 0));
    return {p.x(), p.y()};
}

// rootRect is in host coordinates. The widget is reparented only when it is not already a child of
// the host.
void CWindowHostWidget::PlaceToolkitWidget(platform::Window*, void* widget,
                                           const platform::Rect& rootRect, bool visible) {
    auto* w = static_cast<QWidget*>(widget);
    if (w->parentWidget() != this)
        w->setParent(this);
    w->setGeometry(rootRect.left, rootRect.top, rootRect.Width(), rootRect.Height());
    w->setVisible(visible);
}

// Hides and detaches the widget without deleting it.
void CWindowHostWidget::ReleaseToolkitWidget(platform::Window*, void* widget) {
    auto* w = static_cast<QWidget*>(widget);
    w->hide();
    w->setParent(nullptr);
}

// While a pass is pending, further requests add nothing. The timer is tied to this widget, so Qt
// drops it if the widget is destroyed first.
void CWindowHostWidget::RequestIdleProcessing() {
    if (idlePending_)
        return;
    idlePending_ = true;
    QTimer::singleShot(0, this, [this] { ProcessIdle(); });
}

void CWindowHostWidget::paintEvent(QPaintEvent* event) {
    // Paint brings the backing store up to date first; then only the exposed rectangle is copied,
    // at the same coordinates. An empty store is filled with the palette colour, because the
    // opaque-paint flag leaves no background drawn.
    manager_->Paint();
    QPainter painter(this);
    const Bitmap& store = manager_->BackingStore();
    if (store.IsEmpty()) {
        painter.fillRect(event->rect(), palette().window());
        return;
    }
    QImage view(store.Data(), store.Width(), store.Height(), store.Stride(),
                store.HasAlpha() ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32);
    painter.drawImage(event->rect(), view, event->rect());
}

void CWindowHostWidget::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // Keeps the root window the same size as the widget.
    manager_->SetRootSize(width(), height());
}

// Only Shift and Control are carried; Alt and button state are not.
UINT CWindowHostWidget::KeysOf(Qt::KeyboardModifiers modifiers) {
    UINT keys = 0;
    if (modifiers & Qt::ShiftModifier)
        keys |= MK_SHIFT;
    if (modifiers & Qt::ControlModifier)
        keys |= MK_CONTROL;
    return keys;
}

namespace {
// Any button other than left, right or middle gives false and the event is dropped.
bool ButtonOf(Qt::MouseButton b, MouseButton* out) {
    switch (b) {
        case Qt::LeftButton:
            *out = MouseButton::Left;
            return true;
        case Qt::RightButton:
            *out = MouseButton::Right;
            return true;
        case Qt::MiddleButton:
            *out = MouseButton::Middle;
            return true;
        default:
            return false;
    }
}
Point PointOf(QMouseEvent* e) {
    // The floating position is rounded to whole pixels.
    QPoint p = e->position().toPoint();
    return {p.x(), p.y()};
}
}  // namespace

void CWindowHostWidget::mousePressEvent(QMouseEvent* e) {
    MouseButton b;
    if (!ButtonOf(e->button(), &b))
        return;
    // Taking focus on a click is what lets later key presses reach the host.
    setFocus(Qt::MouseFocusReason);
    manager_->MouseDown(b, PointOf(e), KeysOf(e->modifiers()),
                        static_cast<std::uint32_t>(e->timestamp()));
}

void CWindowHostWidget::mouseDoubleClickEvent(QMouseEvent* e) {
    // The window manager tells double clicks from single ones by itself.
    mousePressEvent(e);
}

void CWindowHostWidget::mouseReleaseEvent(QMouseEvent* e) {
    MouseButton b;
    if (!ButtonOf(e->button(), &b))
        return;
    manager_->MouseUp(b, PointOf(e), KeysOf(e->modifiers()),
                      static_cast<std::uint32_t>(e->timestamp()));
}

// Moves are forwarded whether or not a button is held.
void CWindowHostWidget::mouseMoveEvent(QMouseEvent* e) {
    manager_->MouseMove(PointOf(e), KeysOf(e->modifiers()),
                        static_cast<std::uint32_t>(e->timestamp()));
}

// Lets the manager know the pointer has left the host widget.
void CWindowHostWidget::leaveEvent(QEvent* event) {
    QWidget::leaveEvent(event);
    manager_->MouseLeave();
}

void CWindowHostWidget::keyPressEvent(QKeyEvent* e) {
    // The key is recorded as down before anything else. If HandleKey takes it, it goes no further,
    // neither to KeyDown nor as characters. A key with no virtual code and no text goes to Qt's
    // default handling. One with no virtual code but with text skips KeyDown and only sends its
    // characters. Control characters are dropped, except CR, backspace and tab.
    UINT vk = VirtualKeyOfQtKey(e->key());
    if (vk != 0) {
        keysDown_.insert(vk);
        if (HandleKey(vk, true))
            return;
        manager_->KeyDown(vk, KeysOf(e->modifiers()));
    } else if (e->text().isEmpty()) {
        QWidget::keyPressEvent(e);
        return;
    }
    QString text = e->text();
    for (char32_t c : text.toStdU32String()) {
        if (c >= 0x20 || c == '\r' || c == '\b' || c == '\t')
            manager_->Char(static_cast<UINT>(c));
    }
}

void CWindowHostWidget::keyReleaseEvent(QKeyEvent* e) {
    UINT vk = VirtualKeyOfQtKey(e->key());
    // Auto-repeat releases are skipped, so a held key stays in keysDown_ while it repeats.
    if (vk == 0 || e->isAutoRepeat()) {
        QWidget::keyReleaseEvent(e);
        return;
    }
    keysDown_.erase(vk);
    if (HandleKey(vk, false))
        return;
    manager_->KeyUp(vk, KeysOf(e->modifiers()));
}

void CWindowHostWidget::focusOutEvent(QFocusEvent* event) {
    QWidget::focusOutEvent(event);
    // Releases that happen while focus is elsewhere never arrive here, so IsKeyDown would
    // otherwise keep reporting those keys as held.
    keysDown_.clear();
}
