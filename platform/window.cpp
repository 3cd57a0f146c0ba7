// Light windows: creation and destruction, the tree and z-order, geometry,
// visibility, invalidation, capture and focus requests, messages and the
// default handlers. The manager's side is in platform/window_manager.cpp.
#include "platform/window.h"

#include <algorithm>
#include <atomic>
#include <limits>
#include <unordered_set>
#include <utility>

#include "platform/debug_output.h"
#include "platform/window_host.h"

namespace platform {

namespace {

// Serials start at 1 and only grow, so no window gets 0, which SetFocus uses to mean there was no
// previously focused window.
std::atomic<std::uint64_t> g_nextSerial{1};

// SendMessage refuses to go deeper than this many nested sends on one manager and drops the
// message with a debug line.
constexpr int kMaxSendDepth = 256;

}  // namespace

// ---------------------------------------------------------------------------
// Window

Window::Window() : serial_(g_nextSerial.fetch_add(1)) {}

// A window that was never created, or was already torn down, only has its toolkit widget to
// release. Virtual calls made from a destructor reach Window's own handlers, not those of a
// derived class.
Window::~Window() {
    if (!IsWindow()) {
        ReleaseToolkitWidget();
        return;
    }
    if (destroying_) {
        // Deleted from inside its own OnDestroy: finish the teardown now,
        // while the object still exists.
        Teardown();
    } else {
        DestroyWindow();
    }
}

// The host belongs to the manager, so a window that is not attached to a manager has no host.
WindowHost* Window::GetHost() const {
    return manager_ ? manager_->host_ : nullptr;
}

BOOL Window::Create(std::string_view text, DWORD style, const Rect& rect, Window* parent, UINT id) {
    return CreateIn(text, style, rect, parent, id, false);
}

BOOL Window::CreateAtBottom(std::string_view text, DWORD style, const Rect& rect, Window* parent,
                            UINT id) {
    return CreateIn(text, style, rect, parent, id, true);
}

// Only child windows are made: a live parent is required and WS_CHILD is always added. A parent in
// the middle of its own destruction refuses new children. For example, rect (10,10,5,20) becomes
// (10,10,10,20), with width 0 and height 10.
BOOL Window::CreateIn(std::string_view text, DWORD style, const Rect& rect, Window* parent, UINT id,
                      bool atBottom) {
    if (IsWindow() || !parent || !parent->IsWindow() || parent->destroying_)
        return FALSE;
    WindowManager* m = parent->manager_;
    text_ = std::string(text);
    style_ = style | WS_CHILD;
    rect_ = rect;
    if (rect_.right < rect_.left)
        rect_.right = rect_.left;
    if (rect_.bottom < rect_.top)
        rect_.bottom = rect_.top;
    id_ = id;
    destroying_ = false;
    unlisted_ = false;
    manager_ = m;
    parent_ = parent;
    // Index 0 of children_ is the top of the z-order, as SetWindowPos with HWND_TOP shows, so the
    // default insert puts the new window on top.
    if (atBottom) {
        parent->children_.push_back(this);
    } else {
        parent->children_.insert(parent->children_.begin(), this);
    }
    m->Register(this);
    ComputeClient();

    // The serial is kept in a local because OnCreate or OnSize may destroy or delete this object.
    // After that, only the manager's lookup by serial can safely tell whether it still exists.
    const std::uint64_t serial = serial_;
    int created = OnCreate();
    if (m->FromSerial(serial) != this)
        return FALSE;
    // A return of -1 from OnCreate refuses creation, and the half-made window is destroyed again.
    if (created == -1) {
        DestroyWindow();
        return FALSE;
    }
    Rect client;
    GetClientRect(&client);
    // The first OnSize reports the client size, which is the rect less the frame from
    // ComputeClient.
    OnSize(SIZE_RESTORED, client.Width(), client.Height());
    if (m->FromSerial(serial) != this)
        return FALSE;
    if (IsWindowVisible())
        m->InvalidateRootRect(m->RootRectOfWindow(this), true);
    // A widget attached before or during OnCreate is only added to the manager's carriers once
    // creation has succeeded.
    if (toolkitWidget_ != nullptr)
        m->AddWidgetCarrier(this);
    return TRUE;
}

// Setting the same widget again only replaces its destroy callback, so the live widget is not
// destroyed and re-added. A different widget first releases the old one, which runs the old
// callback.
void Window::SetToolkitWidget(void* widget, void (*destroy)(void* widget)) {
    if (widget == toolkitWidget_) {
        toolkitWidgetDestroy_ = destroy;
        return;
    }
    ReleaseToolkitWidget();
    toolkitWidget_ = widget;
    toolkitWidgetDestroy_ = destroy;
    if (IsWindow() && widget != nullptr)
        manager_->AddWidgetCarrier(this);
}

// Both fields are cleared before any outside call, so a reentrant release finds nothing left and
// cannot destroy the widget twice. The order is: leave the carrier list, let the host drop it,
// then run the owner's destroy callback.
void Window::ReleaseToolkitWidget() {
    void* widget = toolkitWidget_;
    void (*destroy)(void*) = toolkitWidgetDestroy_;
    toolkitWidget_ = nullptr;
    toolkitWidgetDestroy_ = nullptr;
    if (widget == nullptr)
        return;
    if (manager_ != nullptr) {
        auto& carriers = manager_->widgetCarriers_;
        carriers.erase(std::remove(carriers.begin(), carriers.end(), this), carriers.end());
        if (manager_->host_ != nullptr)
            manager_->host_->ReleaseToolkitWidget(this, widget);
    }
    if (destroy != nullptr)
        destroy(widget);
}

// Returning FALSE while destroying_ is set keeps a DestroyWindow call made from inside OnDestroy
// from starting a second teardown.
BOOL Window::DestroyWindow() {
    if (!IsWindow() || destroying_)
        return FALSE;
    WindowManager* m = manager_;
    const std::uint64_t serial = serial_;
    destroying_ = true;
    // The area is invalidated while the window still has its place, so the parent repaints where
    // it was.
    if (IsWindowVisible() && parent_)
        m->InvalidateRootRect(m->RootRectOfWindow(this), true);
    m->OnWindowDestroyed(this);
    OnDestroy();
    // If OnDestroy deleted the object, the destructor has already run Teardown, because
    // destroying_ was set.
    if (m->FromSerial(serial) != this)
        return TRUE;  // deleted by its own handler
    Teardown();
    return TRUE;
}

// Teardown is reached from DestroyWindow, or from the destructor when deletion happens inside
// OnDestroy. Children are snapshotted by serial rather than by pointer, because each child's
// teardown edits children_ and may free other windows.
void Window::Teardown() {
    WindowManager* m = manager_;
    if (!m)
        return;
    const std::uint64_t serial = serial_;
    // Children first, each looked up again: a child's handler may delete
    // others (or this window).
    std::vector<std::uint64_t> kids;
    for (Window* c : children_)
        kids.push_back(c->serial_);
    for (std::uint64_t k : kids) {
        if (Window* c = m->FromSerial(k))
            c->DestroyWindow();
        if (m->FromSerial(serial) != this)
            return;
    }
    for (Window* c : children_)
        c->parent_ = nullptr;  // only if a child survived somehow
    children_.clear();
    // An unlisted window was already removed from its parent's list in bulk by UnlistChildren, so
    // the search is skipped.
    if (parent_ && !unlisted_) {
        // A window is in its parent's list once. Destroying many siblings
        // from the bottom up costs the same for each: the last one is
        // taken off the end without a search.
        auto& sib = parent_->children_;
        if (!sib.empty() && sib.back() == this) {
            sib.pop_back();
        } else {
            auto it = std::find(sib.begin(), sib.end(), this);
            if (it != sib.end())
                sib.erase(it);
        }
    }
    // OnWindowDestroyed runs a second time here, after the children are gone and before
    // unregistering, so the manager sees the final state of this window.
    m->OnWindowDestroyed(this);
    ReleaseToolkitWidget();
    m->Unregister(this);
    // Clearing these fields lets the object be created again, since CreateIn requires !IsWindow().
    // GetHost also returns null from then on.
    parent_ = nullptr;
    manager_ = nullptr;
    destroying_ = false;
    unlisted_ = false;
}

// Removes a batch of children from children_ in one pass, rather than one search per child during
// Teardown. Null pointers, windows with another parent, already unlisted windows and duplicates
// are all dropped by the set. The removed windows keep parent_ and are only marked unlisted.
void Window::UnlistChildren(const std::vector<Window*>& leaving) {
    std::unordered_set<Window*> gone;
    for (Window* w : leaving) {
        if (w != nullptr && w->parent_ == this && !w->unlisted_)
            gone.insert(w);
    }
    if (gone.empty())
        return;
    for (Window* w : gone)
        w->unlisted_ = true;
    children_.erase(std::remove_if(children_.begin(), children_.end(),
                                   [&](Window* c) { return gone.count(c) != 0; }),
                    children_.end());
}

// Returns the sibling just below this one in the z-order, or null for the bottom window or a
// window without a parent. Each call searches the sibling list linearly.
Window* Window::GetNextWindow() const {
    if (!parent_)
        return nullptr;
    const auto& sib = parent_->children_;
    auto it = std::find(sib.begin(), sib.end(), this);
    if (it == sib.end() || it + 1 == sib.end())
        return nullptr;
    return *(it + 1);
}

Window* Window::GetPrevWindow() const {
    if (!parent_)
        return nullptr;
    const auto& sib = parent_->children_;
    auto it = std::find(sib.begin(), sib.end(), this);
    if (it == sib.end() || it == sib.begin())
        return nullptr;
    return *(it - 1);
}

// The walk starts at the descendant's parent, so a window is not its own child. Any depth counts,
// not only direct children.
bool Window::IsChild(const Window* descendant) const {
    for (const Window* w = descendant ? descendant->parent_ : nullptr; w; w = w->parent_) {
        if (w == this)
            return true;
    }
    return false;
}

// Direct children are all checked before any grandchild. After that, each child's subtree is
// searched in z-order, and the first match wins.
Window* Window::GetDlgItem(UINT id) const {
    for (Window* c : children_) {
        if (c->id_ == id)
            return c;
    }
    for (Window* c : children_) {
        if (Window* found = c->GetDlgItem(id))
            return found;
    }
    return nullptr;
}

void Window::SetWindowText(std::string_view text) {
    text_ = std::string(text);
}

// Returns the previous ID.
UINT Window::SetDlgCtrlID(UINT id) {
    return std::exchange(id_, id);
}

// Returns whether the style bits actually changed. A nonzero swpFlags re-applies the style through
// SetWindowPos without moving, sizing or reordering. For example, changing WS_THICKFRAME needs
// SWP_FRAMECHANGED to recompute the frame.
BOOL Window::ModifyStyle(DWORD remove, DWORD add, UINT swpFlags) {
    DWORD old = style_;
    style_ = (style_ & ~remove) | add;
    if (swpFlags && IsWindow()) {
        SetWindowPos(nullptr, 0, 0, 0, 0,
                     SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE | swpFlags);
    }
    return old != style_;
}

void Window::ComputeClient() {
    // Only WS_THICKFRAME windows have a frame, and its width is the manager's border on every
    // side.
    frame_ = (style_ & WS_THICKFRAME) && manager_ ? manager_->border_ : 0;
}

int Window::GetFrameWidth() const {
    return frame_;
}

void Window::GetWindowRect(Rect* r) const {
    if (!r)
        return;
    if (!manager_) {
        r->SetRectEmpty();
        return;
    }
    *r = manager_->RootRectOfWindow(this);
    // The manager's root coordinates are turned into screen coordinates by adding the screen
    // position of the root origin.
    Point o = manager_->ToScreen(Point());
    r->Offset(o);
}

void Window::GetClientRect(Rect* r) const {
    if (!r)
        return;
    // The frame is taken off both sides. For example, a 100x50 rect with frame 4 gives a 92x42
    // client area, and a frame wider than half the rect gives 0.
    int w = std::max(0, rect_.Width() - 2 * frame_);
    int h = std::max(0, rect_.Height() - 2 * frame_);
    *r = Rect(0, 0, w, h);
}

// Client coordinates are offset by the client origin's position in the root, converted to the
// screen.
void Window::ClientToScreen(Point* p) const {
    if (!p || !manager_)
        return;
    *p += manager_->ToScreen(manager_->ClientOriginInRoot(this));
}

void Window::ClientToScreen(Rect* r) const {
    if (!r || !manager_)
        return;
    r->Offset(manager_->ToScreen(manager_->ClientOriginInRoot(this)));
}

void Window::ScreenToClient(Point* p) const {
    if (!p || !manager_)
        return;
    *p -= manager_->ToScreen(manager_->ClientOriginInRoot(this));
}

void Window::ScreenToClient(Rect* r) const {
    if (!r || !manager_)
        return;
    Point o = manager_->ToScreen(manager_->ClientOriginInRoot(this));
    r->Offset(-o.x, -o.y);
}

// A null target maps into screen coordinates. A count of zero or less changes nothing.
void Window::MapWindowPoints(const Window* to, Point* points, int count) const {
    if (!points)
        return;
    for (int i = 0; i < count; ++i) {
        ClientToScreen(&points[i]);
        if (to)
            to->ScreenToClient(&points[i]);
    }
}

void Window::MapWindowPoints(const Window* to, Rect* r) const {
    if (!r)
        return;
    ClientToScreen(r);
    if (to)
        to->ScreenToClient(r);
}

// Repaint FALSE suppresses invalidation only. OnMove and OnSize still run.
void Window::MoveWindow(int x, int y, int width, int height, BOOL repaint) {
    SetWindowPos(nullptr, x, y, width, height,
                 SWP_NOZORDER | SWP_NOACTIVATE | (repaint ? 0u : unsigned(SWP_NOREDRAW)));
}

BOOL Window::SetWindowPos(const Window* insertAfter, int x, int y, int cx, int cy, UINT flags) {
    if (!IsWindow())
        return FALSE;
    WindowManager* m = manager_;
    const std::uint64_t serial = serial_;
    // The old area, visibility and client size are captured first, so both the old and new areas
    // can be invalidated and OnSize fires only on a real change.
    const Rect oldRootRect = m->RootRectOfWindow(this);
    const bool wasVisible = IsWindowVisible();
    Rect oldClient;
    GetClientRect(&oldClient);
    const Rect oldRect = rect_;
    bool changed = false;

    // Sides are summed in wide arithmetic and held to the int range, so a
    // position near the limits never wraps a window inside out.
    auto side = [](long long v) {
        return static_cast<int>(std::clamp<long long>(v, std::numeric_limits<int>::min(),
                                                      std::numeric_limits<int>::max()));
    };
    // A move keeps the size. For example, (10,10,110,60) moved to (50,0) becomes (50,0,150,50).
    if (!(flags & SWP_NOMOVE)) {
        const long long w = static_cast<long long>(rect_.right) - rect_.left;
        const long long h = static_cast<long long>(rect_.bottom) - rect_.top;
        rect_ = Rect(x, y, side(x + w), side(y + h));
    }
    if (!(flags & SWP_NOSIZE)) {
        // A negative cx or cy is treated as 0, so a window is never inside out.
        rect_.right = side(static_cast<long long>(rect_.left) + std::max(0, cx));
        rect_.bottom = side(static_cast<long long>(rect_.top) + std::max(0, cy));
    }
    changed = rect_ != oldRect;

    // Passing the window itself as insertAfter leaves the z-order alone.
    if (!(flags & SWP_NOZORDER) && parent_ && insertAfter != this) {
        auto& sib = parent_->children_;
        auto it = std::find(sib.begin(), sib.end(), this);
        const size_t oldIndex = static_cast<size_t>(it - sib.begin());
        sib.erase(it);
        size_t at = oldIndex;
        if (insertAfter == HWND_TOP) {
            at = 0;
        } else if (insertAfter == HWND_BOTTOM) {
            at = sib.size();
        } else {
            auto after = std::find(sib.begin(), sib.end(), insertAfter);
            // The window goes just below insertAfter. If insertAfter is not a sibling, the window
            // keeps its old index.
            if (after != sib.end())
                at = static_cast<size_t>(after - sib.begin()) + 1;
        }
        sib.insert(sib.begin() + static_cast<std::ptrdiff_t>(at), this);
        changed = changed || at != oldIndex;
    }
    if (flags & SWP_FRAMECHANGED) {
        int before = frame_;
        ComputeClient();
        changed = changed || before != frame_;
    }
    if (flags & SWP_SHOWWINDOW)
        style_ |= WS_VISIBLE;
    if (flags & SWP_HIDEWINDOW)
        style_ &= ~WS_VISIBLE;
    const bool nowVisible = IsWindowVisible();
    changed = changed || wasVisible != nowVisible;

    // Toolkit widgets are repositioned only when geometry, order, frame or visibility actually
    // changed.
    if (changed && !m->widgetCarriers_.empty())
        m->PlaceToolkitWidgets();
    if (changed && !(flags & SWP_NOREDRAW)) {
        if (wasVisible)
            m->InvalidateRootRect(oldRootRect, true);
        if (nowVisible)
            m->InvalidateRootRect(m->RootRectOfWindow(this), true);
    }
    Rect newClient;
    GetClientRect(&newClient);
    // OnMove reports the client area's top-left, which is rect_'s corner moved in by the frame.
    // The serial check stops the code from touching a window that OnMove deleted.
    if (rect_.TopLeft() != oldRect.TopLeft() || (flags & SWP_FRAMECHANGED)) {
        if (rect_.TopLeft() != oldRect.TopLeft())
            OnMove(rect_.left + frame_, rect_.top + frame_);
        if (m->FromSerial(serial) != this)
            return TRUE;
    }
    // The client rect always starts at 0,0, so only a change of size, from the rect or from the
    // frame, triggers OnSize.
    if (newClient != oldClient)
        OnSize(SIZE_RESTORED, newClient.Width(), newClient.Height());
    return TRUE;
}

// Returns the window's own previous WS_VISIBLE bit, ignoring its ancestors. Every command other
// than SW_HIDE shows the window.
BOOL Window::ShowWindow(int command) {
    const bool was = (style_ & WS_VISIBLE) != 0;
    if (!IsWindow())
        return FALSE;
    SetWindowPos(nullptr, 0, 0, 0, 0,
                 SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE |
                     (command == SW_HIDE ? SWP_HIDEWINDOW : SWP_SHOWWINDOW));
    return was;
}

// A window is visible only if it and every ancestor carry WS_VISIBLE.
bool Window::IsWindowVisible() const {
    if (!IsWindow())
        return false;
    for (const Window* w = this; w; w = w->parent_) {
        if (!(w->style_ & WS_VISIBLE))
            return false;
    }
    return true;
}

// Returns whether the window was disabled before. Disabling it also drops mouse capture if this
// window holds it.
BOOL Window::EnableWindow(BOOL enable) {
    const bool wasDisabled = (style_ & WS_DISABLED) != 0;
    if (enable) {
        style_ &= ~WS_DISABLED;
    } else {
        style_ |= WS_DISABLED;
        if (manager_ && HasCapture())
            manager_->ReleaseCaptureInternal();
    }
    return wasDisabled;
}

void Window::InvalidateRect(const Rect* r, BOOL erase) {
    if (!IsWindow())
        return;
    Rect client;
    GetClientRect(&client);
    // A null rect means the whole client area. Parts outside the client area are cut off, and an
    // empty result invalidates nothing.
    Rect area = r ? r->Intersected(client) : client;
    if (area.IsEmpty())
        return;
    manager_->InvalidateWindowRect(this, area, erase != 0);
}

void Window::ValidateRect(const Rect* r) {
    if (!IsWindow())
        return;
    // The manager keeps one invalid rectangle per window, keyed by serial.
    auto it = manager_->invalid_.find(serial_);
    if (it == manager_->invalid_.end())
        return;
    if (!r) {
        manager_->invalid_.erase(it);
        return;
    }
    // A single rectangle cannot express a hole: validating part of the
    // invalid area only shrinks it when the part covers a whole side.
    Rect& inv = it->second.rect;
    // For example, with inv (0,0,100,100): validating (0,0,100,30) sets inv.top to 30, while
    // validating (20,20,40,40) leaves inv unchanged.
    Rect v = r->Intersected(inv);
    if (v == inv) {
        manager_->invalid_.erase(it);
    } else if (v.left == inv.left && v.right == inv.right) {
        if (v.top == inv.top)
            inv.top = v.bottom;
        else if (v.bottom == inv.bottom)
            inv.bottom = v.top;
    } else if (v.top == inv.top && v.bottom == inv.bottom) {
        if (v.left == inv.left)
            inv.left = v.right;
        else if (v.right == inv.right)
            inv.right = v.left;
    }
}

void Window::UpdateWindow() {
    // The manager's Paint is called only when this window has an invalid area.
    if (!IsWindow() || !manager_->invalid_.count(serial_))
        return;
    manager_->Paint();
}

// GetDC and GetWindowDC differ only in the flag passed to MakeWindowDC.
std::unique_ptr<DC> Window::GetDC() {
    if (!IsWindow())
        return nullptr;
    return manager_->MakeWindowDC(this, true);
}

std::unique_ptr<DC> Window::GetWindowDC() {
    if (!IsWindow())
        return nullptr;
    return manager_->MakeWindowDC(this, false);
}

Window* Window::SetCapture() {
    if (!IsWindow())
        return nullptr;
    return manager_->SetCaptureTo(this);
}

bool Window::HasCapture() const {
    return manager_ && manager_->capture_ == serial_;
}

// focus_ is set before OnKillFocus, so the old window's handler already sees the new focus.
// OnSetFocus runs only if this window survived and no handler moved the focus elsewhere. The
// returned window is looked up again by serial and is null if it was destroyed along the way.
Window* Window::SetFocus() {
    if (!IsWindow())
        return nullptr;
    WindowManager* m = manager_;
    Window* old = m->GetFocus();
    if (old == this)
        return old;
    const std::uint64_t serial = serial_;
    const std::uint64_t oldSerial = old ? old->serial_ : 0;
    m->focus_ = serial;
    if (old)
        old->OnKillFocus(this);
    if (m->FromSerial(serial) == this && m->focus_ == serial) {
        OnSetFocus(m->FromSerial(oldSerial));
    }
    return m->FromSerial(oldSerial);
}

bool Window::HasFocus() const {
    return manager_ && manager_->focus_ == serial_;
}

// The message is queued with the manager and not handled here.
BOOL Window::PostMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    if (!IsWindow())
        return FALSE;
    manager_->Post(this, message, wParam, lParam);
    return TRUE;
}

// The nesting depth is counted on the manager, not on the window. The local m stays usable even if
// WindowProc deletes this window.
LRESULT Window::SendMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    if (!IsWindow())
        return 0;
    WindowManager* m = manager_;
    if (m->sendDepth_ >= kMaxSendDepth) {
        DebugOutput::Printf("SendMessage: message %u dropped, sends nested too deeply", message);
        return 0;
    }
    ++m->sendDepth_;
    LRESULT r = WindowProc(message, wParam, lParam);
    --m->sendDepth_;
    return r;
}

// WM_COMMAND passes wParam, cut to UINT, to OnCommand. WM_CLOSE always returns 0, and everything
// else goes to OnMessage.
LRESULT Window::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_COMMAND:
            return OnCommand(static_cast<UINT>(wParam), lParam);
        case WM_CLOSE:
            OnClose();
            return 0;
        default:
            return OnMessage(message, wParam, lParam);
    }
}

BOOL Window::OnEraseBkgnd(DC* dc) {
    // CLR_INVALID means the window has no background color. Returning FALSE then leaves the area
    // unerased.
    if (background_ == CLR_INVALID || !dc)
        return FALSE;
    Rect clip;
    dc->GetClipBox(&clip);
    dc->FillSolidRect(clip, background_);
    return TRUE;
}

// The point arrives in client coordinates and is converted to screen coordinates before the
// context-menu request, which names this window as the source.
void Window::OnRButtonUp(UINT, Point point) {
    ClientToScreen(&point);
    OnContextMenu(this, point);
}

// The request is passed up the tree but never to a window that has no parent. By default the
// top-level window below the root is the last to receive it.
void Window::OnContextMenu(Window* window, Point screenPoint) {
    if (parent_ && parent_->parent_)
        parent_->OnContextMenu(window, screenPoint);
}

// Worked example with frame 4 on a 100x80 window: corner is 8. Point (2,5) is left and near the
// top, so it gives HTTOPLEFT. Point (2,40) gives HTLEFT, and (50,40) gives HTCLIENT.
UINT Window::OnNcHitTest(Point screenPoint) {
    Rect r;
    GetWindowRect(&r);
    if (!r.PtInRect(screenPoint))
        return HTNOWHERE;
    const int b = frame_;
    if (b <= 0)
        return HTCLIENT;
    const int x = screenPoint.x - r.left, y = screenPoint.y - r.top;
    const int w = r.Width(), h = r.Height();
    const bool left = x < b, right = x >= w - b, top = y < b, bottom = y >= h - b;
    if (!left && !right && !top && !bottom)
        return HTCLIENT;
    // Corners reach a little way along each edge, so they are easy to grab.
    const int corner = std::max(2 * b, 8);
    const bool nearLeft = x < corner, nearRight = x >= w - corner;
    const bool nearTop = y < corner, nearBottom = y >= h - corner;
    const bool l = left || ((top || bottom) && nearLeft);
    // When the window is so narrow that a point is on both edges, left wins over right, and top
    // likewise wins over bottom.
    const bool rgt = !l && (right || ((top || bottom) && nearRight));
    const bool t = top || ((left || right) && nearTop);
    const bool btm = !t && (bottom || ((left || right) && nearBottom));
    if (t && l)
        return HTTOPLEFT;
    if (t && rgt)
        return HTTOPRIGHT;
    if (btm && l)
        return HTBOTTOMLEFT;
    if (btm && rgt)
        return HTBOTTOMRIGHT;
    if (l)
        return HTLEFT;
    if (rgt)
        return HTRIGHT;
    if (t)
        return HTTOP;
    return HTBOTTOM;
}

BOOL Window::OnSetCursor(Window* window, UINT hitTest, UINT message) {
    // Ancestors are asked first, up the whole chain, and any of them may claim the cursor. By
    // default only the window under the pointer sets a shape.
    if (parent_ && parent_->IsWindow() && parent_->OnSetCursor(window, hitTest, message)) {
        return TRUE;
    }
    if (window != this)
        return FALSE;
    StandardCursor shape = StandardCursor::Arrow;
    switch (hitTest) {
        case HTLEFT:
        case HTRIGHT:
            shape = StandardCursor::SizeWE;
            break;
        case HTTOP:
        case HTBOTTOM:
            shape = StandardCursor::SizeNS;
            break;
        case HTTOPLEFT:
        case HTBOTTOMRIGHT:
            shape = StandardCursor::SizeNWSE;
            break;
        case HTTOPRIGHT:
        case HTBOTTOMLEFT:
            shape = StandardCursor::SizeNESW;
            break;
        case HTCLIENT:
            // The client area uses the window's class cursor if it has one, and the arrow
            // otherwise.
            SetCursor(classCursor_ ? classCursor_ : LoadCursor(IDC_ARROW));
            return TRUE;
        default:
            break;
    }
    // Frame edges and corners get a sizing shape. Any other hit test keeps the arrow.
    SetCursor(LoadCursor(shape));
    return TRUE;
}

void Window::OnNcLButtonDown(UINT hitTest, Point screenPoint) {
    // The manager starts sizing only for a hit on a frame edge or corner.
    if (manager_ && frame_ > 0)
        manager_->StartSizing(this, hitTest, screenPoint);
}

}  // namespace platform
