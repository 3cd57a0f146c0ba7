// The page properties of a page style: the properties form (orientation,
// image handling, background colour, confirm and cancel) and the modal
// "Page Properties" dialog that shows the paper above it.
//
// The form is a Qt widget carried by a platform window (CPrintPagePropView),
// so a host that knows only platform windows can place it: its confirm and
// cancel buttons post commands 1025 and 1026 to the parent window. Inside
// the page style's own dialog the view is no window and the commands go to
// the dialog directly.
#pragma once

#include <QDialog>
#include <functional>

#include "platform/window.h"

class CColorSwatch;
class CStylePage;
class QAbstractButton;
class QLabel;
class QWidget;

// Control ids of the form and the dialog (also the widgets' object names'
// suffixes, so tests can find them).
enum PagePropertiesIds : UINT {
    IDD_PAGE_PROPERTIES = 156,
    IDD_PROPERTIES_FORM = 1000,
    IDC_AUTOFILL = 1002,
    IDC_AUTOROTATE = 1003,
    IDC_USE_BGCOLOR = 1008,
    IDC_SWATCH = 1009,
    IDC_PAPER_SIZE_LINE = 1013,
    IDC_PAPER_NAME_LINE = 1014,
    IDC_PAPER_MARGINS_LINE = 1015,
    IDC_FORM_OK = 1016,
    IDC_FORM_CANCEL = 1017,
    IDC_PORTRAIT = 9002,
    IDC_LANDSCAPE = 9003,
    ID_FORM_CONFIRM = 1025,
    ID_FORM_CANCEL = 1026,
};

// The base of properties forms.
class CPropertiesView : public platform::Window {
  public:
    ~CPropertiesView() override { DestroyWindow(); }
    // The form's widget (null until built).
    QWidget* GetForm() const { return form_; }

  protected:
    QWidget* form_ = nullptr;
};

class CPrintPagePropView : public CPropertiesView {
  public:
    explicit CPrintPagePropView(CStylePage* page);

    // Builds the form as a widget (child of `parent`, or parentless), with
    // its controls set from the page and `workingColor`; the view carries
    // it. Returns the widget.
    QWidget* BuildForm(QWidget* parent);
    // The form's full size in pixels.
    static QSize FormSize(const QWidget* reference);

    // Where the form's commands go when the view is not a window.
    std::function<void(UINT)> commandSink;

    // The buttons' and the swatch's actions (the widgets call these).
    void OnOK();
    void OnCancel();
    void OnChooseColor();

    CStylePage* page;
    CColorSwatch* swatch = nullptr;
    COLORREF workingColor;

  private:
    void SendCommand(UINT id);
    QAbstractButton* portrait_ = nullptr;
    QAbstractButton* autoFill_ = nullptr;
    QAbstractButton* autoRotate_ = nullptr;
    QAbstractButton* useBGColor_ = nullptr;
};

// The "Page Properties" dialog: the paper name and size lines (and the
// margins when the host keeps areas inside them) with the form below.
class CPagePropertiesDlg : public QDialog {
  public:
    explicit CPagePropertiesDlg(CStylePage* page, QWidget* parent = nullptr);
    ~CPagePropertiesDlg() override;
    // Whether the form could be made (else the dialog shows without it).
    bool HasForm() const { return hasForm_; }

  private:
    CStylePage* page_;
    bool hasForm_ = false;
};
