// The window manager: the tree's root, input routing, capture, posted
// messages, painting into the backing store, and the sizing border's resize
// loop.
//
// Handlers may destroy windows (their own included) or delete window objects
// at any time, so the manager never keeps a raw pointer across a handler
// call: windows are looked up again by serial afterwards.
#include "platform/window_manager.h"

#include <algorithm>
#include <cstdlib>
#include <utility>

#include "platform/message_box.h"
#include "platform/window_host.h"

namespace platform {

namespace {

// Implements the window manager. It owns the root window and a backing bitmap, keeps a map from
// serials to windows, and routes the host's mouse and keyboard input to the window under the point
// or to the capture or focus holder. It also queues posted messages, paints invalid parts into the
// backing store, and runs the resize loop of the sizing band. After every handler call the
// affected window is looked up again with FromSerial, and work stops if it has gone. g_active is
// the manager last given input, painting or posted-message work; the free functions act on it
// through Active.
WindowManager* g_active = nullptr;
// Every constructed manager in creation order, until its destructor removes it; Active falls back
// to the newest one when g_active is null.
std::vector<WindowManager*>& LiveManagers() {
    static std::vector<WindowManager*> managers;
    return managers;
}

// A DC on a window's part of the backing store; tells the host what may have
// changed when it is released.
class WindowDC : public DC {
  public:
    // Holds a weak pointer to the manager's token rather than the manager itself. A DC released
    // after its manager finds the token expired or nulled and tells no host.
    WindowDC(Bitmap* backing, std::weak_ptr<WindowManager*> manager, Rect area)
        : DC(backing), manager_(std::move(manager)), area_(area) {}
    // Reports the whole visible area fixed when the DC was made, not only the pixels drawn; an
    // empty area (a hidden or fully clipped window) reports nothing.
    ~WindowDC() override {
        if (auto m = manager_.lock()) {
            if (*m && (*m)->GetHost() && !area_.IsEmpty())
                (*m)->GetHost()->InvalidateHost(area_);
        }
    }

  private:
    std::weak_ptr<WindowManager*> manager_;
    Rect area_;
};

// Only codes HTLEFT (10) to HTBOTTOMRIGHT (17) count; HTBORDER (18) lies outside the range, so it
// starts no resize.
bool IsSizingHit(UINT hit) {
    return hit >= HTLEFT && hit <= HTBOTTOMRIGHT;
}

}  // namespace

// ---------------------------------------------------------------------------
// Free functions

short GetKeyState(int virtualKey) {
    // Mouse buttons come from the manager's own button state, updated in Button. Other keys are
    // asked of the host, or of the default host when no manager exists.
    WindowManager* m = WindowManager::Active();
    bool down = false;
    switch (virtualKey) {
        case VK_LBUTTON:
            down = m && m->IsButtonDown(MouseButton::Left);
            break;
        case VK_RBUTTON:
            down = m && m->IsButtonDown(MouseButton::Right);
            break;
        case VK_MBUTTON:
            down = m && m->IsButtonDown(MouseButton::Middle);
            break;
        default: {
            WindowHost* host = m ? m->GetHost() : GetDefaultHost();
            down = host && host->IsKeyDown(virtualKey);
            break;
        }
    }
    // Only the high "held" bit is ever set; the low bit is always 0.
    return down ? static_cast<short>(0x8000) : 0;
}

Window* GetCapture() {
    WindowManager* m = WindowManager::Active();
    return m ? m->GetCapture() : nullptr;
}

BOOL ReleaseCapture() {
    WindowManager* m = WindowManager::Active();
    // With no manager there is no capture to release, so this reports success.
    return m ? m->ReleaseCapture() : TRUE;
}

// ---------------------------------------------------------------------------
// WindowManager

WindowManager::WindowManager(WindowHost* host, int width, int height)
    : host_(host),
      root_(std::make_unique<Window>()),
      token_(std::make_shared<WindowManager*>(this)) {
    // From here until another manager is created or takes input, this one is what Active returns.
    LiveManagers().push_back(this);
    root_->manager_ = this;
    root_->style_ = WS_VISIBLE;
    root_->background_ = RGB(255, 255, 255);
    root_->rect_ = Rect(0, 0, std::max(0, width), std::max(0, height));
    // Registering the root makes FromSerial find it, like any created window.
    Register(root_.get());
    backing_.Create(root_->rect_.Width(), root_->rect_.Height());
}

// host_ is nulled before the teardown so that the destroy cascade's invalidations and widget
// placements reach no host. The token is nulled afterwards, so DCs still alive report nothing.
WindowManager::~WindowManager() {
    // Tear down every window; the objects themselves belong to their owners.
    // The host may be half gone already: nothing is shown from here on.
    host_ = nullptr;
    root_->DestroyWindow();
    *token_ = nullptr;
    auto& live = LiveManagers();
    live.erase(std::remove(live.begin(), live.end(), this), live.end());
    if (g_active == this)
        g_active = nullptr;
}

WindowManager* WindowManager::Active() {
    if (g_active)
        return g_active;
    auto& live = LiveManagers();
    return live.empty() ? nullptr : live.back();
}

// Recreating the backing store loses its contents. Pending paints are therefore dropped and the
// whole root is invalidated with erase. OnSize runs last, so any layout the root does invalidates
// onto the new store.
void WindowManager::SetRootSize(int width, int height) {
    width = std::max(0, width);
    height = std::max(0, height);
    backing_.Create(width, height);
    root_->rect_ = Rect(0, 0, width, height);
    invalid_.clear();
    InvalidateWindowRect(root_.get(), root_->rect_, true);
    root_->OnSize(SIZE_RESTORED, width, height);
}

void WindowManager::SetSizingBorderWidth(int pixels) {
    // For example, 0 becomes 1 and 100 becomes 64.
    border_ = std::clamp(pixels, 1, 64);
}
void WindowManager::SetDoubleClickTime(std::uint32_t ms) {
    dblTime_ = ms;
}
void WindowManager::SetDoubleClickDistance(int pixels) {
    dblDistance_ = std::max(0, pixels);
}
void WindowManager::SetResolution(int dpiX, int dpiY) {
    // Non-positive values fall back to 96 on each axis separately.
    dpiX_ = dpiX > 0 ? dpiX : 96;
    dpiY_ = dpiY > 0 ? dpiY : 96;
}

void WindowManager::Register(Window* w) {
    windows_[w->serial_] = w;
}

// Also drops the window from the carrier list, so PlaceToolkitWidgets never visits an object that
// has left the tree.
void WindowManager::Unregister(Window* w) {
    windows_.erase(w->serial_);
    widgetCarriers_.erase(std::remove(widgetCarriers_.begin(), widgetCarriers_.end(), w),
                          widgetCarriers_.end());
}

void WindowManager::AddWidgetCarrier(Window* w) {
    // A carrier is listed at most once, but every carrier is placed again, not only this one.
    if (std::find(widgetCarriers_.begin(), widgetCarriers_.end(), w) == widgetCarriers_.end())
        widgetCarriers_.push_back(w);
    PlaceToolkitWidgets();
}

void WindowManager::PlaceToolkitWidgets() {
    if (host_ == nullptr)
        return;
    // A host's placement may not change the tree, but take a copy anyway.
    const std::vector<Window*> carriers = widgetCarriers_;
    for (Window* w : carriers) {
        if (w->IsWindow() && w->toolkitWidget_ != nullptr)
            host_->PlaceToolkitWidget(w, w->toolkitWidget_, RootRectOfWindow(w),
                                      w->IsWindowVisible());
    }
}

Window* WindowManager::FromSerial(std::uint64_t serial) const {
    // Serial 0 means "none": capture_ and focus_ hold 0 when empty.
    if (serial == 0)
        return nullptr;
    auto it = windows_.find(serial);
    return it == windows_.end() ? nullptr : it->second;
}

// Clears every serial-held reference to the window. A window destroyed mid-resize ends the loop
// here without an OnExitSizeMove call.
void WindowManager::OnWindowDestroyed(Window* w) {
    if (capture_ == w->serial_)
        capture_ = 0;
    if (focus_ == w->serial_)
        focus_ = 0;
    if (sizing_.active && sizing_.window == w->serial_)
        sizing_.active = false;
    if (lastClickWindow_ == w->serial_)
        lastClickValid_ = false;
    invalid_.erase(w->serial_);
    // Queued messages for it are dropped when they come up.
}

Point WindowManager::ToScreen(Point rootPoint) const {
    return host_ ? rootPoint + host_->GetScreenOrigin() : rootPoint;
}

Point WindowManager::ClientOriginInRoot(const Window* w) const {
    // The window rectangle in root pixels, shifted in by the band width. For example, a window at
    // (10,20) in root pixels with frame 4 has its client origin at (14,24).
    Rect r = RootRectOfWindow(w);
    return {r.left + w->frame_, r.top + w->frame_};
}

Rect WindowManager::RootRectOfWindow(const Window* w) const {
    // Recurses through the ancestors' client origins; the root has no parent and its rect_ starts
    // at (0,0).
    Rect r = w->rect_;
    if (w->parent_)
        r.Offset(ClientOriginInRoot(w->parent_));
    return r;
}

Rect WindowManager::RootRectOfClient(const Window* w) const {
    Rect c;
    w->GetClientRect(&c);
    c.Offset(ClientOriginInRoot(w));
    return c;
}

// Empty when the window or any ancestor is hidden. Otherwise the rectangle is cut by every
// ancestor's client area and by the backing store bounds. Overlapping siblings are not subtracted;
// PaintTree repaints upper windows over lower ones.
Rect WindowManager::VisibleRootClip(const Window* w, bool client) const {
    if (!w->IsWindowVisible())
        return Rect();
    Rect r = client ? RootRectOfClient(w) : RootRectOfWindow(w);
    for (const Window* p = w->parent_; p; p = p->parent_)
        r = r.Intersected(RootRectOfClient(p));
    return r.Intersected(Rect(0, 0, backing_.Width(), backing_.Height()));
}

void WindowManager::InvalidateWindowRect(Window* w, const Rect& clientRect, bool erase) {
    // Invalid parts accumulate as a union in client coordinates, and erase stays set once any
    // caller asks for it. The host hears only of the part that is visible now.
    PendingPaint& p = invalid_[w->serial_];
    p.rect = p.rect.United(clientRect);
    p.erase = p.erase || erase;
    if (host_ && w->IsWindowVisible()) {
        Rect root = clientRect;
        root.Offset(ClientOriginInRoot(w));
        root = root.Intersected(VisibleRootClip(w, true));
        if (!root.IsEmpty())
            host_->InvalidateHost(root);
    }
}

void WindowManager::InvalidateRootRect(const Rect& rootRect, bool erase) {
    Rect r = rootRect.Intersected(root_->rect_);
    if (!r.IsEmpty())
        InvalidateWindowRect(root_.get(), r, erase);
}

std::unique_ptr<DC> WindowManager::MakeWindowDC(const Window* w, bool client) {
    // The DC's origin is the client origin or the window's top left, so drawing at (0,0) lands
    // there. The clip is the visible area.
    Rect area = VisibleRootClip(w, client);
    Point origin = client ? ClientOriginInRoot(w) : RootRectOfWindow(w).TopLeft();
    auto dc = std::make_unique<WindowDC>(&backing_, token_, area);
    dc->SetBaseArea(area, origin);
    dc->SetResolution(dpiX_, dpiY_);
    return dc;
}

Rect WindowManager::Paint() {
    // A paint handler that asks for painting again (UpdateWindow) is served
    // by the pass already running or by the next one, never recursively.
    if (painting_)
        return Rect();
    painting_ = true;
    WindowManager* previous = g_active;
    g_active = this;
    Rect painted, changed;
    PaintTree(root_.get(), &painted, &changed);
    g_active = previous;
    painting_ = false;
    return changed;
}

// Paints a parent before its children and walks the children from the bottom of the z-order to the
// top, so later drawing lands on top. `painted` gathers all root pixels drawn so far. For example,
// if a lower sibling repaints (0,0,50,50) and an upper one covers (40,40,100,100), the upper one
// repaints (40,40,50,50) even though it was not invalid.
void WindowManager::PaintTree(Window* w, Rect* painted, Rect* changed) {
    const std::uint64_t serial = w->serial_;
    Rect visible = VisibleRootClip(w, true);
    // A hidden window loses its invalid record and its subtree is skipped. Showing it again must
    // invalidate it.
    if (visible.IsEmpty() && !w->IsWindowVisible()) {
        invalid_.erase(serial);
        return;
    }
    Rect need;
    bool erase = false;
    auto it = invalid_.find(serial);
    if (it != invalid_.end()) {
        need = it->second.rect;
        // The stored rectangle is in client coordinates; the paint works in root pixels.
        need.Offset(ClientOriginInRoot(w));
        erase = it->second.erase;
        invalid_.erase(it);
    }
    // Whatever a window below painted over must be painted again on top.
    need = need.United(painted->Intersected(VisibleRootClip(w, false)));
    need = need.Intersected(visible);
    if (!need.IsEmpty()) {
        auto dc = MakeWindowDC(w, true);
        // Narrows the DC's clip from the whole visible client area to just the part that needs
        // painting.
        dc->SetBaseArea(need, ClientOriginInRoot(w));
        if (erase)
            w->OnEraseBkgnd(dc.get());
        // OnEraseBkgnd may destroy the window, so it is checked again before OnPaint.
        if (FromSerial(serial) == w)
            w->OnPaint(dc.get());
        *painted = painted->United(need);
        *changed = changed->United(need);
    }
    if (FromSerial(serial) != w)
        return;
    // Children are held as serials because painting may destroy or restack them. A child whose
    // parent changed in the meantime is skipped.
    std::vector<std::uint64_t> kids;
    for (auto c = w->children_.rbegin(); c != w->children_.rend(); ++c)
        kids.push_back((*c)->serial_);
    for (std::uint64_t k : kids) {
        if (Window* c = FromSerial(k)) {
            if (c->parent_ == w)
                PaintTree(c, painted, changed);
        }
        if (FromSerial(serial) != w)
            return;
    }
}

Window* WindowManager::GetCapture() const {
    return FromSerial(capture_);
}
Window* WindowManager::GetFocus() const {
    return FromSerial(focus_);
}

Window* WindowManager::SetCaptureTo(Window* w) {
    // Asking for the current holder again sends no notification. A resize loop held by the old
    // holder ends without OnExitSizeMove. capture_ is set before the old holder is told, so its
    // handler already sees the new holder.
    Window* old = FromSerial(capture_);
    if (old == w)
        return old;
    if (sizing_.active && old && sizing_.window == old->serial_)
        sizing_.active = false;
    capture_ = w->serial_;
    if (old)
        old->OnCaptureChanged(w);
    return old;
}

BOOL WindowManager::ReleaseCapture() {
    ReleaseCaptureInternal();
    return TRUE;
}

void WindowManager::ReleaseCaptureInternal() {
    Window* holder = FromSerial(capture_);
    // Capture is cleared before the holder is notified. OnExitSizeMove follows OnCaptureChanged
    // only if the holder was resizing and still exists.
    capture_ = 0;
    if (!holder)
        return;
    const std::uint64_t serial = holder->serial_;
    const bool wasSizing = sizing_.active && sizing_.window == serial;
    sizing_.active = false;
    holder->OnCaptureChanged(nullptr);
    if (wasSizing) {
        if (Window* w = FromSerial(serial))
            w->OnExitSizeMove();
    }
}

// Descends from the root, taking at each level the first (topmost) child that is visible by its
// own style bit, enabled, and whose window rectangle holds the point. Disabled children are passed
// over, so their parent gets the input. A point on a window's band, outside its client area, stops
// the descent at that window, so hit testing returns a border code.
Window* WindowManager::WindowFromPoint(Point p) const {
    if (!root_->rect_.PtInRect(p))
        return nullptr;
    Window* w = root_.get();
    for (;;) {
        if (!RootRectOfClient(w).PtInRect(p))
            return w;
        Window* found = nullptr;
        for (Window* c : w->children_) {
            if ((c->style_ & WS_VISIBLE) && !(c->style_ & WS_DISABLED) &&
                RootRectOfWindow(c).PtInRect(p)) {
                found = c;
                break;
            }
        }
        if (!found)
            return w;
        w = found;
    }
}

UINT WindowManager::MouseFlags(UINT keys) const {
    // Shift and Control come from the caller; the buttons come from tracked state. Button updates
    // that state first, so a press reports its own button and a release does not.
    UINT f = keys & (MK_SHIFT | MK_CONTROL);
    if (buttons_[0])
        f |= MK_LBUTTON;
    if (buttons_[1])
        f |= MK_RBUTTON;
    if (buttons_[2])
        f |= MK_MBUTTON;
    return f;
}

bool WindowManager::IsButtonDown(MouseButton button) const {
    return buttons_[static_cast<int>(button)];
}

void WindowManager::UpdateCursor(Window* w, UINT hitTest, UINT message) {
    if (!w->OnSetCursor(w, hitTest, message))
        SetCursor(LoadCursor(IDC_ARROW));
}

void WindowManager::MouseDown(MouseButton button, Point point, UINT keys, std::uint32_t time) {
    Button(button, point, keys, time, true);
}

void WindowManager::MouseUp(MouseButton button, Point point, UINT keys, std::uint32_t time) {
    Button(button, point, keys, time, false);
}

void WindowManager::Button(MouseButton button, Point point, UINT keys, std::uint32_t time,
                           bool down) {
    g_active = this;
    // The pressed button is recorded before any early return, so the tracked state follows the
    // host even when the press is swallowed.
    keys_ = keys & (MK_SHIFT | MK_CONTROL);
    buttons_[static_cast<int>(button)] = down;
    lastMouse_ = point;
    const Point screen = ToScreen(point);

    // During a resize every button event is swallowed. A left release applies the final position
    // and ends the loop normally.
    if (sizing_.active) {
        if (!down && button == MouseButton::Left) {
            SizingMove(screen);
            EndSizing(false);
        }
        return;
    }

    // The capture holder gets every button event without a hit test. hit stays HTCLIENT, so
    // presses always reach its client handlers.
    Window* target = FromSerial(capture_);
    UINT hit = HTCLIENT;
    if (!target) {
        target = WindowFromPoint(point);
        if (!target)
            return;
        const std::uint64_t s = target->serial_;
        hit = target->OnNcHitTest(screen);
        if (FromSerial(s) != target)
            return;
        if (hit == HTNOWHERE || hit == HTTRANSPARENT || hit == HTERROR)
            return;
    }
    // Only left presses reach the non-client handlers. A right press on the band goes to the
    // client handlers, with a point outside the client rectangle.
    const bool nonClient = hit != HTCLIENT && button == MouseButton::Left;
    const std::uint64_t serial = target->serial_;
    Point client = screen;
    target->ScreenToClient(&client);
    const UINT flags = MouseFlags(keys);

    if (down) {
        bool dbl = false;
        // A double click needs the same window, button and kind (client or non-client), at most
        // dblTime_ ms since the recorded press, and at most dblDistance_ root pixels on each axis.
        // The unsigned subtraction still works across a wrap of the time counter. For example,
        // with 500 ms and 4 px, presses at 1000 and 1400 ms, 3 px apart, make a double click.
        // Middle presses neither match nor disturb the record.
        if (button != MouseButton::Middle) {
            dbl = lastClickValid_ && lastClickWindow_ == serial && lastClickButton_ == button &&
                  lastWasNonClient_ == nonClient && time - lastClickTime_ <= dblTime_ &&
                  std::abs(point.x - lastClickPoint_.x) <= dblDistance_ &&
                  std::abs(point.y - lastClickPoint_.y) <= dblDistance_;
            if (dbl) {
                lastClickValid_ = false;  // a third click starts over
            } else {
                lastClickValid_ = true;
                lastClickWindow_ = serial;
                lastClickButton_ = button;
                lastClickPoint_ = point;
                lastClickTime_ = time;
                lastWasNonClient_ = nonClient;
            }
        }
        // The cursor is queried on a press only while nobody holds the capture. A middle press
        // gets this cursor query but reaches no handler below.
        if (!FromSerial(capture_)) {
            target->OnSetCursor(target, hit, 0);
            if (FromSerial(serial) != target)
                return;
        }
        if (nonClient) {
            dbl ? target->OnNcLButtonDblClk(hit, screen) : target->OnNcLButtonDown(hit, screen);
        } else if (button == MouseButton::Left) {
            dbl ? target->OnLButtonDblClk(flags, client) : target->OnLButtonDown(flags, client);
        } else if (button == MouseButton::Right) {
            dbl ? target->OnRButtonDblClk(flags, client) : target->OnRButtonDown(flags, client);
        }
    } else {
        if (nonClient) {
            target->OnNcLButtonUp(hit, screen);
        } else if (button == MouseButton::Left) {
            target->OnLButtonUp(flags, client);
        } else if (button == MouseButton::Right) {
            target->OnRButtonUp(flags, client);
        }
    }
}

// The time argument is unused; move events never form double clicks.
void WindowManager::MouseMove(Point point, UINT keys, std::uint32_t) {
    g_active = this;
    keys_ = keys & (MK_SHIFT | MK_CONTROL);
    lastMouse_ = point;
    mouseInside_ = true;
    const Point screen = ToScreen(point);
    if (sizing_.active) {
        SizingMove(screen);
        return;
    }
    // The capture holder gets every move, in its client coordinates, with no hit test and no
    // cursor update.
    if (Window* holder = FromSerial(capture_)) {
        Point client = screen;
        holder->ScreenToClient(&client);
        holder->OnMouseMove(MouseFlags(keys), client);
        return;
    }
    Window* target = WindowFromPoint(point);
    if (!target)
        return;
    const std::uint64_t serial = target->serial_;
    UINT hit = target->OnNcHitTest(screen);
    if (FromSerial(serial) != target)
        return;
    UpdateCursor(target, hit, 0x0200);
    if (FromSerial(serial) != target)
        return;
    // HTNOWHERE gets no handler. Every other non-client code, HTTRANSPARENT and HTERROR included,
    // goes to OnNcMouseMove.
    if (hit == HTCLIENT) {
        Point client = screen;
        target->ScreenToClient(&client);
        target->OnMouseMove(MouseFlags(keys), client);
    } else if (hit != HTNOWHERE) {
        target->OnNcMouseMove(hit, screen);
    }
}

void WindowManager::MouseLeave() {
    mouseInside_ = false;
}

// During a resize, Escape cancels it and every other key is swallowed. Keys otherwise go only to
// the focus window, with repeat 1 and flags 0.
void WindowManager::KeyDown(UINT key, UINT keys) {
    g_active = this;
    keys_ = keys & (MK_SHIFT | MK_CONTROL);
    if (sizing_.active) {
        if (key == VK_ESCAPE)
            EndSizing(true);
        return;
    }
    if (Window* f = GetFocus())
        f->OnKeyDown(key, 1, 0);
}

void WindowManager::KeyUp(UINT key, UINT keys) {
    g_active = this;
    keys_ = keys & (MK_SHIFT | MK_CONTROL);
    if (sizing_.active)
        return;
    if (Window* f = GetFocus())
        f->OnKeyUp(key, 1, 0);
}

// Unlike the key handlers, this does not update keys_.
void WindowManager::Char(UINT codePoint) {
    g_active = this;
    if (sizing_.active)
        return;
    if (Window* f = GetFocus())
        f->OnChar(codePoint, 1, 0);
}

void WindowManager::StartSizing(Window* w, UINT hitTest, Point screenPoint) {
    // A non-border code, or a loop already running, starts nothing. Taking the capture first may
    // run the old holder's OnCaptureChanged, which can destroy this window.
    if (!IsSizingHit(hitTest) || sizing_.active)
        return;
    const std::uint64_t serial = w->serial_;
    SetCaptureTo(w);
    if (FromSerial(serial) != w)
        return;
    sizing_.active = true;
    sizing_.window = serial;
    // The hit code minus HTLEFT plus WMSZ_LEFT; for example, HTBOTTOMRIGHT (17) becomes
    // WMSZ_BOTTOMRIGHT (8).
    sizing_.edge = hitTest - static_cast<UINT>(HTLEFT) + static_cast<UINT>(WMSZ_LEFT);
    sizing_.start = screenPoint;
    w->GetWindowRect(&sizing_.startRect);
    w->OnEnterSizeMove();
    // OnEnterSizeMove may release the capture or destroy the window; either ends the start here.
    if (FromSerial(serial) != w || !sizing_.active)
        return;
    UpdateCursor(w, hitTest, 0);
}

void WindowManager::SizingMove(Point screenPoint) {
    Window* w = FromSerial(sizing_.window);
    if (!sizing_.active || !w) {
        sizing_.active = false;
        return;
    }
    const std::uint64_t serial = sizing_.window;
    const UINT edge = sizing_.edge;
    // Each move works from the start rectangle plus the total offset, not from the last step.
    const int dx = screenPoint.x - sizing_.start.x, dy = screenPoint.y - sizing_.start.y;
    // Keeps room for the band on both sides. For example, with start (100,100,300,200), frame 4
    // and a right-edge drag of -250, right becomes max(50, 108) = 108.
    const int minSize = std::max(1, 2 * w->frame_);
    Rect r = sizing_.startRect;
    const bool left = edge == WMSZ_LEFT || edge == WMSZ_TOPLEFT || edge == WMSZ_BOTTOMLEFT;
    const bool right = edge == WMSZ_RIGHT || edge == WMSZ_TOPRIGHT || edge == WMSZ_BOTTOMRIGHT;
    const bool top = edge == WMSZ_TOP || edge == WMSZ_TOPLEFT || edge == WMSZ_TOPRIGHT;
    const bool bottom = edge == WMSZ_BOTTOM || edge == WMSZ_BOTTOMLEFT || edge == WMSZ_BOTTOMRIGHT;
    if (left)
        r.left = std::min(r.left + dx, r.right - minSize);
    if (right)
        r.right = std::max(r.right + dx, r.left + minSize);
    if (top)
        r.top = std::min(r.top + dy, r.bottom - minSize);
    if (bottom)
        r.bottom = std::max(r.bottom + dy, r.top + minSize);

    w->OnSizing(edge, &r);
    w = FromSerial(serial);
    if (!w || !sizing_.active || sizing_.window != serial)
        return;
    // OnSizing may return an inverted rectangle. The screen rectangle is then turned into the
    // parent's client coordinates for SetWindowPos, which sends OnMove and OnSize on change.
    r.Normalize();
    if (Window* parent = w->GetParent())
        parent->ScreenToClient(&r);
    w->SetWindowPos(nullptr, r.left, r.top, r.Width(), r.Height(), SWP_NOZORDER | SWP_NOACTIVATE);
}

void WindowManager::EndSizing(bool cancel) {
    if (!sizing_.active)
        return;
    const std::uint64_t serial = sizing_.window;
    Window* w = FromSerial(serial);
    // Cancel puts the window back at the screen rectangle it had when the loop started.
    if (cancel && w) {
        Rect r = sizing_.startRect;
        if (Window* parent = w->GetParent())
            parent->ScreenToClient(&r);
        w->SetWindowPos(nullptr, r.left, r.top, r.Width(), r.Height(),
                        SWP_NOZORDER | SWP_NOACTIVATE);
        w = FromSerial(serial);
    }
    // While the window still holds the capture, releasing it sends OnCaptureChanged(nullptr) and
    // then OnExitSizeMove. Otherwise the loop ends here, with OnExitSizeMove only if the window
    // survives.
    if (capture_ == serial && w) {
        ReleaseCaptureInternal();  // ends the loop and sends OnExitSizeMove
    } else {
        sizing_.active = false;
        if (w)
            w->OnExitSizeMove();
    }
}

void WindowManager::Post(Window* w, UINT message, WPARAM wParam, LPARAM lParam) {
    queue_.push_back({w->serial_, message, wParam, lParam});
    // One idle request covers every post until ProcessPostedMessages runs. With no host (during
    // destruction) nothing is requested and messages wait.
    if (!idleRequested_ && host_) {
        idleRequested_ = true;
        host_->RequestIdleProcessing();
    }
}

int WindowManager::ProcessPostedMessages() {
    WindowManager* previous = g_active;
    g_active = this;
    // Cleared first, so a post from inside a handler requests a fresh pass.
    idleRequested_ = false;
    int delivered = 0;
    // Only messages queued at the start are delivered. Messages posted by their handlers wait for
    // the next pass, so a handler that posts to itself cannot loop forever here. Messages whose
    // target is gone are dropped and not counted.
    size_t n = queue_.size();
    while (n-- > 0 && !queue_.empty()) {
        Posted p = queue_.front();
        queue_.pop_front();
        if (Window* w = FromSerial(p.target)) {
            w->SendMessage(p.message, p.wParam, p.lParam);
            ++delivered;
        }
    }
    if (!queue_.empty() && !idleRequested_ && host_) {
        idleRequested_ = true;
        host_->RequestIdleProcessing();
    }
    // With no previous active manager, this one stays active.
    g_active = previous ? previous : this;
    return delivered;
}

}  // namespace platform
