// The Qt window host and the desktop clipboard backend.
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QPointer>

#include "designer/qt_clipboard.h"
#include "designer/window_host_widget.h"
#include "platform/clipboard.h"
#include "platform/menu.h"

namespace {

using namespace platform;

// Records every left-button event, key press and user message 5 as a string in events, so a test
// can compare the whole sequence at once. Points are logged as the window receives them. It fills
// its client area red so a grab of the host shows exactly where it was drawn.
class Recorder : public Window {
  public:
    // Tears the platform window down while the Recorder's overrides still exist, since the derived
    // object is still whole inside its own destructor.
    ~Recorder() override { DestroyWindow(); }
    void OnLButtonDown(UINT, Point p) override { events.push_back("down " + Str(p)); }
    void OnLButtonUp(UINT, Point p) override { events.push_back("up " + Str(p)); }
    void OnLButtonDblClk(UINT, Point p) override { events.push_back("dbl " + Str(p)); }
    void OnKeyDown(UINT key, UINT, UINT) override {
        events.push_back("key " + std::to_string(key));
    }
    void OnPaint(DC* dc) override {
        Rect r;
        GetClientRect(&r);
        Brush red(RGB(255, 0, 0));
        dc->FillRect(r, &red);
    }
    // Only WM_USER + 5 is logged, with its wParam; every message returns 0 whatever it is.
    LRESULT OnMessage(UINT message, WPARAM wParam, LPARAM) override {
        if (message == WM_USER + 5)
            events.push_back("posted " + std::to_string(wParam));
        return 0;
    }
    static std::string Str(Point p) { return std::to_string(p.x) + "," + std::to_string(p.y); }
    std::vector<std::string> events;
};

// Sends a left-button event straight to the widget at a widget-local point, with an explicit
// timestamp so double-click timing can be set. On release no button is still held, so the button
// state becomes NoButton.
void Mouse(QWidget* w, QEvent::Type type, QPoint at, ulong time) {
    QMouseEvent e(type, QPointF(at), w->mapToGlobal(QPointF(at)), Qt::LeftButton,
                  type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton,
                  Qt::NoModifier);
    e.setTimestamp(time);
    QApplication::sendEvent(w, &e);
}

// The child covers (20,10)-(120,60) of the host, so a click at host point (30,20) reaches it as
// 30-20, 20-10 = (10,10). The press-release-double-release sequence, with timestamps 1000 to 1110,
// shows the double click arriving as its own event.
TEST(DesignerWindowHost, ForwardsInputPaintsAndDrainsPostedMessages) {
    CWindowHostWidget host;
    host.resize(200, 100);
    host.show();
    QApplication::processEvents();
    Recorder child;
    ASSERT_TRUE(child.Create("", WS_CHILD | WS_VISIBLE, Rect(20, 10, 120, 60), host.root()));

    Mouse(&host, QEvent::MouseButtonPress, {30, 20}, 1000);
    Mouse(&host, QEvent::MouseButtonRelease, {30, 20}, 1010);
    Mouse(&host, QEvent::MouseButtonDblClick, {30, 20}, 1100);
    Mouse(&host, QEvent::MouseButtonRelease, {30, 20}, 1110);
    EXPECT_EQ(child.events,
              (std::vector<std::string>{"down 10,10", "up 10,10", "dbl 10,10", "up 10,10"}));

    // The key only reaches the child once it has focus; Qt::Key_Delete must come through as
    // VK_DELETE.
    child.SetFocus();
    QKeyEvent key(QEvent::KeyPress, Qt::Key_Delete, Qt::NoModifier);
    QApplication::sendEvent(&host, &key);
    EXPECT_EQ(child.events.back(), "key " + std::to_string(VK_DELETE));

    // A posted message is queued, not delivered on the spot: the log is unchanged until the Qt
    // event loop runs once.
    child.PostMessage(WM_USER + 5, 7);
    EXPECT_EQ(child.events.back(), "key " + std::to_string(VK_DELETE));  // not yet
    QApplication::processEvents();
    EXPECT_EQ(child.events.back(), "posted 7");

    // (50,30) lies inside the child's (20,10)-(120,60), so it must be red; (5,5) lies outside it.
    QImage shown = host.grab().toImage();
    EXPECT_EQ(shown.pixelColor(50, 30), QColor(255, 0, 0));
    EXPECT_NE(shown.pixelColor(5, 5), QColor(255, 0, 0));
}

// Four platform items, one of them a separator, must turn into four Qt actions: the text keeps its
// "&" mnemonic, the command id travels as the action's data, grayed becomes disabled and checked
// becomes checked.
TEST(DesignerWindowHost, MenusAndCursorsBecomeQtOnes) {
    Menu menu;
    menu.AppendMenu(MF_STRING, 5001, "&Properties...");
    menu.AppendMenu(MF_SEPARATOR);
    menu.AppendMenu(MF_STRING | MF_GRAYED, 5003, "Cu&t");
    menu.AppendMenu(MF_STRING | MF_CHECKED, 5004, "&Copy");
    QMenu qmenu;
    CWindowHostWidget::FillQMenu(&qmenu, menu);
    QList<QAction*> actions = qmenu.actions();
    ASSERT_EQ(actions.size(), 4);
    EXPECT_EQ(actions[0]->text(), "&Properties...");
    EXPECT_EQ(actions[0]->data().toUInt(), 5001u);
    EXPECT_TRUE(actions[1]->isSeparator());
    EXPECT_FALSE(actions[2]->isEnabled());
    EXPECT_TRUE(actions[3]->isChecked());

    // A standard cursor maps to the matching Qt shape, and a null handle falls back to the arrow.
    EXPECT_EQ(CursorOfHandle(LoadCursor(IDC_NO)).shape(), Qt::ForbiddenCursor);
    EXPECT_EQ(CursorOfHandle(LoadCursor(IDC_SIZEWE)).shape(), Qt::SizeHorCursor);
    EXPECT_EQ(CursorOfHandle(nullptr).shape(), Qt::ArrowCursor);
    EXPECT_EQ(VirtualKeyOfQtKey(Qt::Key_Left), UINT{VK_LEFT});
    EXPECT_EQ(VirtualKeyOfQtKey(Qt::Key_A), UINT{'A'});
    EXPECT_EQ(VirtualKeyOfQtKey(Qt::Key_F1), UINT{VK_F1});
}

// A registered format name maps to a fixed MIME type, and back again; a MIME type with no
// registered format gives 0.
TEST(DesignerClipboard, TemplateDataTravelsAsItsMimeType) {
    QtClipboardBackend::Install();
    UINT format = RegisterClipboardFormat("CBTemplateFormat");
    EXPECT_EQ(QtClipboardBackend::MimeTypeOf(format), "application/x-corvantis-cbtemplateformat");
    EXPECT_EQ(QtClipboardBackend::FormatOfMimeType("application/x-corvantis-cbtemplateformat"),
              format);
    EXPECT_EQ(QtClipboardBackend::FormatOfMimeType("application/x-corvantis-unknown"), 0u);

    // Copy: the desktop's clipboard offers the template data.
    DataSource source;
    source.SetText(format, "<ToolList><Group/></ToolList>");
    // Publishing a data source on the platform clipboard must show up in Qt's desktop clipboard
    // under the format's MIME type.
    Clipboard::SetDataSource(source);
    const QMimeData* mime = QGuiApplication::clipboard()->mimeData();
    ASSERT_NE(mime, nullptr);
    EXPECT_TRUE(mime->hasFormat("application/x-corvantis-cbtemplateformat"));

    // Another program (no owner mark) puts template data there: this
    // process sees it.
    auto* other = new QMimeData;
    // The 12 bytes include the string's terminating zero, yet GetText must yield only the 11
    // characters.
    other->setData("application/x-corvantis-cbtemplateformat", QByteArray("<ToolList/>", 12));
    QGuiApplication::clipboard()->setMimeData(other);
    EXPECT_TRUE(Clipboard::IsFormatAvailable(format));
    EXPECT_EQ(Clipboard::GetText(format), "<ToolList/>");

    // Plain text from elsewhere replaces it.
    QGuiApplication::clipboard()->setText("hello");
    // Setting plain text replaces the whole MIME data, so the template format is gone and CF_TEXT
    // reads the new text.
    EXPECT_FALSE(Clipboard::IsFormatAvailable(format));
    EXPECT_EQ(Clipboard::GetText(CF_TEXT), "hello");
    // Removes the backend installed at the start, so later tests do not go through the Qt
    // clipboard.
    Clipboard::SetBackend(nullptr);
}

}  // namespace

// A platform window carrying a Qt form: the host embeds the form at the
// window's rectangle, moves and hides it with the window, and the form's
// commands still reach the parent window as posted messages.
TEST(QtWindowHost, EmbedsACarriedWidgetAtItsWindowAndLetsItGoWithIt) {
    CWindowHostWidget host;
    host.resize(300, 200);
    Recorder parent, form;
    ASSERT_TRUE(parent.Create("P", WS_CHILD | WS_VISIBLE, Rect(10, 10, 290, 190), host.root()));
    // QPointer becomes null once the widget is deleted, which lets the last check see that
    // DestroyWindow ran the deleter.
    QPointer<QWidget> widget = new QWidget;
    form.SetToolkitWidget(widget.data(), [](void* w) { delete static_cast<QWidget*>(w); });
    ASSERT_TRUE(form.Create("F", WS_CHILD | WS_VISIBLE, Rect(5, 5, 105, 55), &parent));
    EXPECT_EQ(widget->parentWidget(), &host);
    // The form sits at (5,5) inside a parent at (10,10), so the widget lands at 15,15 in host
    // coordinates, 100 by 50 in size.
    EXPECT_EQ(widget->geometry(), QRect(15, 15, 100, 50));
    EXPECT_FALSE(widget->isHidden());

    parent.MoveWindow(20, 30, 200, 100);
    // Moving the parent to (20,30) carries the widget with it: 20+5, 30+5 = (25,35).
    EXPECT_EQ(widget->geometry(), QRect(25, 35, 100, 50));
    form.ShowWindow(SW_HIDE);
    EXPECT_TRUE(widget->isHidden());

    form.GetParent()->PostMessage(WM_USER + 5, 1025);
    // ProcessIdle drains the posted queue at once, without running the Qt event loop.
    host.ProcessIdle();
    EXPECT_EQ(parent.events.back(), "posted 1025");

    form.DestroyWindow();
    EXPECT_TRUE(widget.isNull());
}
