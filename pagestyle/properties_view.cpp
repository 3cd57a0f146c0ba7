// The page properties form and dialog.
#include "pagestyle/properties_view.h"

#include <QCheckBox>
#include <QFontMetrics>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>
#include <cstdio>
#include <string>

#include "framework/plugin_managers.h"
#include "framework/template_tool.h"
#include "framework/widgets/color_swatch.h"
#include "pagestyle/style_page.h"
#include "pagestyle/style_strings.h"
#include "platform/system_dialogs.h"

using platform::Point;
using platform::Rect;

namespace {

// Dialog units of a widget's font: a quarter of the average character width
// across, an eighth of the line height down.
QSize DialogUnitsToPixels(const QWidget* reference, int x, int y) {
    // Without a reference widget, the metrics of a default QFont are used. Multiplying before
    // dividing keeps precision: with an average width of 8 and a height of 16 pixels, 161 by 154
    // units become 161*8/4 = 322 by 154*16/8 = 308 pixels.
    const QFontMetrics fm = reference != nullptr ? reference->fontMetrics() : QFontMetrics(QFont());
    return QSize(x * fm.averageCharWidth() / 4, y * fm.height() / 8);
}

// A format string of the string table with one text in place of %s; the
// result is cut to 255 characters as the page's 256-byte buffers are.
QString FormatLine(int stringId, const char* text) {
    std::string format = StyleString(stringId);
    std::string result;
    // Only the first "%s" is replaced. A format without one is used as it is, and the text is
    // dropped.
    const auto at = format.find("%s");
    result = at == std::string::npos ? format : format.substr(0, at) + text + format.substr(at + 2);
    if (result.size() > 255)
        result.resize(255);
    QString line = QString::fromLatin1(result.c_str());
    // Each tab becomes two spaces, so "Size:\t%s" with "A4" gives "Size:  A4".
    return line.replace('\t', "  ");
}

// Returns the widget with the type it was given, so a widget can be built and named in one
// expression.
template <typename T>
T* Named(T* widget, const char* name) {
    widget->setObjectName(QString::fromLatin1(name));
    return widget;
}

}  // namespace

// ---- the form ------------------------------------------------------------------------

CPrintPagePropView::CPrintPagePropView(CStylePage* p) : page(p), workingColor(p->color) {}

// Used as a floor: BuildForm widens it to the layout's size hint where that is larger.
QSize CPrintPagePropView::FormSize(const QWidget* reference) {
    return DialogUnitsToPixels(reference, 161, 154);
}

QWidget* CPrintPagePropView::BuildForm(QWidget* parent) {
    // With a null parent the form is a top-level widget; CreatePropertiesView builds it that way.
    auto* form = Named(new QWidget(parent), "PropertiesForm1000");
    auto* layout = new QVBoxLayout(form);

    auto* orientation = new QGroupBox(QObject::tr("Orientation"), form);
    auto* orientationLayout = new QHBoxLayout(orientation);
    portrait_ = Named(new QRadioButton(QObject::tr("&Portrait"), orientation), "Portrait9002");
    auto* landscape =
        Named(new QRadioButton(QObject::tr("&Landscape"), orientation), "Landscape9003");
    orientationLayout->addWidget(portrait_);
    orientationLayout->addWidget(landscape);
    layout->addWidget(orientation);

    auto* images = new QGroupBox(QObject::tr("Image handling"), form);
    auto* imagesLayout = new QVBoxLayout(images);
    autoFill_ = Named(new QCheckBox(QObject::tr("Auto&fill images"), images), "Autofill1002");
    autoRotate_ = Named(new QCheckBox(QObject::tr("Auto&rotate images"), images), "Autorotate1003");
    imagesLayout->addWidget(autoFill_);
    imagesLayout->addWidget(autoRotate_);
    layout->addWidget(images);

    auto* colorGroup = new QGroupBox(QObject::tr("Page color"), form);
    auto* colorLayout = new QHBoxLayout(colorGroup);
    useBGColor_ =
        Named(new QCheckBox(QObject::tr("Use &background color:"), colorGroup), "UseBGColor1008");
    swatch = Named(new CColorSwatch(colorGroup), "Swatch1009");
    colorLayout->addWidget(useBGColor_);
    colorLayout->addWidget(swatch);
    colorLayout->addStretch(1);
    layout->addWidget(colorGroup);

    auto* buttons = new QHBoxLayout;
    auto* ok = Named(new QPushButton(QObject::tr("OK"), form), "OK1016");
    auto* cancel = Named(new QPushButton(QObject::tr("Cancel"), form), "Cancel1017");
    buttons->addStretch(1);
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    layout->addLayout(buttons);

    // The page's values.
    (page->orientation != 0 ? portrait_ : static_cast<QAbstractButton*>(landscape))
        ->setChecked(true);
    // Any nonzero page flag counts as checked.
    autoFill_->setChecked(page->autoFill != 0);
    autoRotate_->setChecked(page->autoRotate != 0);
    useBGColor_->setChecked(page->useBGColor != 0);
    swatch->SetColor(page->color);
    swatch->SetColor(workingColor);

    // The form is the connections' context object, so they end when the form is deleted.
    QObject::connect(ok, &QPushButton::clicked, form, [this] { OnOK(); });
    QObject::connect(cancel, &QPushButton::clicked, form, [this] { OnCancel(); });
    QObject::connect(swatch, &CColorSwatch::clicked, form, [this] { OnChooseColor(); });

    // Takes the larger of the dialog-unit size and the layout's hint in each direction, so longer
    // texts or a bigger font still fit.
    const QSize size = FormSize(form).expandedTo(form->sizeHint());
    form->setFixedSize(size);
    form_ = form;
    // The view is handed the widget together with a function that deletes it as a QWidget.
    SetToolkitWidget(form, [](void* w) { delete static_cast<QWidget*>(w); });
    return form;
}

// A view that is a window with a parent posts the command to that parent. Otherwise it calls
// commandSink, and with neither the command goes nowhere. Inside the dialog the view is never
// created as a window, so its commands reach commandSink.
void CPrintPagePropView::SendCommand(UINT id) {
    if (IsWindow() && GetParent() != nullptr)
        GetParent()->PostMessage(platform::WM_COMMAND, id);
    else if (commandSink)
        commandSink(id);
}

// The chooser starts from the page's stored colour, not workingColor. A chosen colour also checks
// "use background color" and marks the page modified at once, before OK.
void CPrintPagePropView::OnChooseColor() {
    platform::ColorChoice choice;
    choice.color = page->color;
    choice.fullOpen = true;  // custom colours start black and are not kept
    if (!platform::ChooseColor(form_, choice))
        return;
    workingColor = choice.color;
    if (swatch != nullptr)
        swatch->SetColor(workingColor);
    if (useBGColor_ != nullptr)
        useBGColor_->setChecked(true);
    page->SetModified();
}

// The old values are kept so that only a real change marks the page modified.
void CPrintPagePropView::OnOK() {
    CStylePage* p = page;
    const int oldAutoFill = p->autoFill;
    const int oldAutoRotate = p->autoRotate;
    const int oldUseBGColor = p->useBGColor;
    const COLORREF oldColor = p->color;
    const int oldOrientation = p->orientation;

    p->orientation = portrait_->isChecked() ? ORIENTATION_PORTRAIT : ORIENTATION_LANDSCAPE;
    p->autoFill = autoFill_->isChecked() ? 1 : 0;
    p->autoRotate = autoRotate_->isChecked() ? 1 : 0;
    p->useBGColor = useBGColor_->isChecked() ? 1 : 0;
    p->color = workingColor;

    // A new orientation swaps the paper's sides, so a 210 by 297 page becomes 297 by 210. Each
    // area's rectangle is transposed to match, and the margins are recomputed when the host uses
    // or shows them.
    if (p->orientation != oldOrientation) {
        std::swap(p->paper.width, p->paper.height);
        if (p->host != nullptr && (p->host->UseMargin == 1 || p->host->ShowMargin == 1))
            p->UpdateMargins();
        // Null entries from GetToolAt are skipped.
        for (int i = 0; i < p->toolCount; ++i) {
            if (CTemplateTool* tool = p->GetToolAt(i))
                tool->TransposeRect();
        }
        p->SetModified();
    } else if (p->autoFill != oldAutoFill || p->autoRotate != oldAutoRotate ||
               p->useBGColor != oldUseBGColor || p->color != oldColor) {
        p->SetModified();
    }
    // Sent whether or not anything changed.
    SendCommand(ID_FORM_CONFIRM);
}

void CPrintPagePropView::OnCancel() {
    SendCommand(ID_FORM_CANCEL);
}

// ---- the page's form operations -------------------------------------------------------------

platform::Window* CStylePage::CreatePropertiesView(platform::Window* parent, Point* at) {
    // Any earlier view is destroyed first, even when the call then fails on a null or windowless
    // parent or a null point.
    DestroyPropertiesView();
    if (parent == nullptr || !parent->IsWindow() || at == nullptr)
        return nullptr;
    auto* view = new CPrintPagePropView(this);
    QWidget* form = view->BuildForm(nullptr);
    const QSize size = form->size();
    // When the window cannot be created, the view is deleted and no view is recorded on the page.
    if (!view->Create("", platform::WS_CHILD | platform::WS_VISIBLE, Rect(), parent,
                      IDD_PROPERTIES_FORM)) {
        delete view;
        return nullptr;
    }
    view->MoveWindow(at->x, at->y, size.width(), size.height());
    // Leaves `at` on the form's bottom-right corner: from (10, 20) with a 322 by 308 form it
    // becomes (332, 328).
    at->x += size.width();
    at->y += size.height();
    propertiesView = view;
    return view;
}

// ---- the dialog ----------------------------------------------------------------------------

CPagePropertiesDlg::CPagePropertiesDlg(CStylePage* page, QWidget* parent)
    : QDialog(parent), page_(page) {
    setObjectName("PageProperties156");
    setWindowTitle(tr("Page Properties"));
    // Only the starting size; setFixedSize at the end replaces it.
    const QSize full = DialogUnitsToPixels(this, 460, 87);
    resize(full);

    // One buffer serves every text line. Its 256 bytes match FormatLine's cut to 255 characters.
    char buf[256] = {};
    const int margin = DialogUnitsToPixels(this, 7, 7).width();
    int y = margin;
    // Each label spans the dialog's width less two margins and is `lines` font lines high. With a
    // 16-pixel line and a 14-pixel margin, a one-line label at y 14 moves y to 14+16+7 = 37.
    auto line = [&](const char* name, const QString& text, int lines) {
        auto* label = Named(new QLabel(text, this), name);
        const int height = fontMetrics().height() * lines;
        label->setGeometry(margin, y, full.width() - 2 * margin, height);
        y += height + margin / 2;
        return label;
    };
    page->GetPaperName(buf, sizeof buf);
    line("PaperName1014", FormatLine(IDS_PAPER_NAME, buf), 1);
    page->GetPaperSizeText(buf, sizeof buf);
    QLabel* last = line("PaperSize1013", FormatLine(IDS_PAPER_SIZE, buf), 1);
    const bool margins = page->host != nullptr && page->host->UseMargin == 1;
    if (margins) {
        page->GetMarginsText(buf, sizeof buf);
        const QString text = FormatLine(IDS_PAPER_MARGINS, buf);
        // The margins label gets one line more than the number of newlines in its text.
        last = line("PaperMargins1015", text, int(text.count('\n')) + 1);
    }

    // The form starts at the left edge, just below the lowest label.
    Point at(0, last->geometry().bottom() + 1);
    page->DestroyPropertiesView();
    auto* view = new CPrintPagePropView(page);
    QWidget* form = view->BuildForm(this);
    form->move(at.x, at.y);
    at.x += form->width();
    at.y += form->height();
    // Confirm accepts the dialog and cancel rejects it; any other id is ignored.
    view->commandSink = [this](UINT id) {
        if (id == ID_FORM_CONFIRM)
            accept();
        else if (id == ID_FORM_CANCEL)
            reject();
    };
    // Recording the view on the page lets DestroyPropertiesView find it from the destructor.
    page->propertiesView = view;
    hasForm_ = true;
    // The dialog's fixed size is the form's bottom-right corner, so its width is the form's width.
    setFixedSize(at.x, at.y);
}

CPagePropertiesDlg::~CPagePropertiesDlg() {
    // The form goes before the dialog's children.
    page_->DestroyPropertiesView();
}

// Runs the dialog modally. Only an accepted dialog repaints the parent and refits the page.
void CStylePage::EditProperties() {
    CPagePropertiesDlg dialog(this);
    const int result =
        platform::RunDialog(&dialog, [](void* d) { return static_cast<QDialog*>(d)->exec(); });
    if (result != QDialog::Accepted)
        return;
    if (platform::Window* parent = GetParent())
        parent->Invalidate(TRUE);
    FitToParent(-1, -1);
}
