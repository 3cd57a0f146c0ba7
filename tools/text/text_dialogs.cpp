/*
 * Builds the text tool's two Qt dialogs and converts line breaks between the stored and the edited
 * text. CTextPropertiesDlg edits copies of the area's text record and rectangle. Its Define
 * Content button opens CEnterTextDlg on the copied record and takes that dialog's record only when
 * it is accepted. RunTextProperties writes both copies back to the caller only when Text
 * Properties itself is accepted. Font and custom colour choices are saved through textsettings as
 * soon as they are made, whether or not either dialog is later confirmed.
 */
#include "tools/text/text_dialogs.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCursor>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "framework/plugin_managers.h"
#include "framework/widgets/color_swatch.h"
#include "framework/widgets/measurement_edit.h"
#include "framework/widgets/unit_combo_box.h"
#include "platform/system_dialogs.h"
#include "tools/text/text_resources.h"
#include "tools/text/text_settings.h"
#include "tools/text/text_tool.h"

namespace {

// Gives a widget the object name that scripted tests use to find it, and returns the widget so it
// can be built inline.
template <typename T>
T* Named(T* widget, const char* name) {
    widget->setObjectName(QString::fromLatin1(name));
    return widget;
}

// Hands the dialog to platform::RunDialog with exec as the action to run. Callers compare the
// returned code with QDialog::Accepted.
int RunModal(QDialog* dialog) {
    return platform::RunDialog(dialog, [](void* d) { return static_cast<QDialog*>(d)->exec(); });
}

// Parallel tables indexed by the order of the rotation radio buttons. Index 0 (no rotation) is
// also the fallback for angles that match no entry.
constexpr int kRotations[4] = {0, 90, 180, 270};
constexpr int kRotationIcons[4] = {textres::IDI_ROTATE_NONE, textres::IDI_ROTATE_90,
                                   textres::IDI_ROTATE_180, textres::IDI_ROTATE_270};

}  // namespace

namespace textdlg {

// Drops a carriage return only when a line feed follows it, so a lone "\r" is kept. For example,
// "a\r\nb" becomes "a\nb" and "a\rb" stays "a\rb".
std::string EditTextFromStored(const std::string& stored) {
    std::string out;
    out.reserve(stored.size());
    for (std::size_t i = 0; i < stored.size(); ++i) {
        if (stored[i] == '\r' && i + 1 < stored.size() && stored[i + 1] == '\n')
            continue;  // the line feed follows
        out += stored[i];
    }
    return out;
}

// Puts a carriage return before every line feed, so "a\nb" becomes "a\r\nb". The extra eighth
// reserved is only a guess for the added characters; more line feeds just cause a reallocation.
std::string StoredTextFromEdit(const std::string& edited) {
    std::string out;
    out.reserve(edited.size() + edited.size() / 8);
    for (char c : edited) {
        if (c == '\n')
            out += '\r';
        out += c;
    }
    return out;
}

// A null record or rectangle returns FALSE without showing anything. The dialog works on copies,
// and the outputs are overwritten only on Accepted.
BOOL RunTextProperties(CTextTool* area, CTextObject* text, ToolRect* rect) {
    if (text == nullptr || rect == nullptr)
        return FALSE;
    CTextPropertiesDlg dialog(area, *text, *rect);
    if (RunModal(&dialog) != QDialog::Accepted)
        return FALSE;
    *text = dialog.text;
    *rect = dialog.rect;
    return TRUE;
}

}  // namespace textdlg

// ---- Enter Text --------------------------------------------------------------------------

CEnterTextDlg::CEnterTextDlg(CTextTool* area, const CTextObject& t, QWidget* parent)
    : QDialog(parent), text(t), area_(area) {
    // The object name lets a scripted handler tell this dialog apart from Text Properties, which
    // it is opened from.
    setObjectName("EnterText12007");
    setWindowTitle(tr("Enter Text"));
    auto* layout = new QHBoxLayout(this);

    auto* textGroup = new QGroupBox(tr("&Text"), this);
    auto* textLayout = new QVBoxLayout(textGroup);
    edit_ = Named(new QPlainTextEdit(textGroup), "Text12003");
    edit_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // Tab moves the focus instead of typing a tab character into the content.
    edit_->setTabChangesFocus(true);
    textLayout->addWidget(edit_);
    layout->addWidget(textGroup, 1);

    auto* side = new QVBoxLayout;
    auto* font = Named(new QPushButton(tr("Choose &Font..."), this), "ChooseFont12004");
    side->addWidget(font);
    justify_ = Named(new QComboBox(this), "Justify12005");
    // The item order (left, center, right) gives indexes 0..2, and OnOK stores the index directly
    // as Justify.
    for (int id :
         {textres::IDS_JUSTIFY_LEFT, textres::IDS_JUSTIFY_CENTER, textres::IDS_JUSTIFY_RIGHT})
        justify_->addItem(QString::fromLatin1(textres::LoadString(id)));
    side->addWidget(justify_);
    auto* insert =
        Named(new QPushButton(tr("&Insert Format Character >>"), this), "InsertFormat12006");
    side->addWidget(insert);

    auto* rotation = new QGroupBox(tr("Rotation"), this);
    auto* rotationLayout = new QGridLayout(rotation);
    rotationLayout->addWidget(new QLabel(tr("Rotate text by:"), rotation), 0, 0, 1, 2);
    const char* labels[4] = {"&None", "&90\u00B0", "1&80\u00B0", "2&70\u00B0"};
    const char* names[4] = {"Rotate12009", "Rotate12010", "Rotate12011", "Rotate12012"};
    // A click only changes the shown icon. The angle is read from whichever radio is checked when
    // OnOK runs.
    for (int i = 0; i < 4; ++i) {
        rotate_[i] = Named(new QRadioButton(QString::fromUtf8(labels[i]), rotation), names[i]);
        rotationLayout->addWidget(rotate_[i], 1 + i, 0);
        connect(rotate_[i], &QRadioButton::clicked, this,
                [this, i] { ShowRotationIcon(kRotationIcons[i]); });
    }
    rotateIcon_ = Named(new QLabel(rotation), "RotationIcon12013");
    rotateIcon_->setFixedSize(20, 20);
    rotationLayout->addWidget(rotateIcon_, 1, 1, 4, 1);
    side->addWidget(rotation);

    auto* color = new QGroupBox(tr("Color"), this);
    auto* colorLayout = new QHBoxLayout(color);
    useBG_ = Named(new QCheckBox(tr("Use &background color:"), color), "UseBGColor12014");
    swatch_ = Named(new CColorSwatch(color), "Swatch1009");
    colorLayout->addWidget(useBG_);
    colorLayout->addWidget(swatch_);
    colorLayout->addStretch(1);
    side->addWidget(color);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setObjectName("OK1");
    buttons->button(QDialogButtonBox::Cancel)->setObjectName("Cancel2");
    side->addStretch(1);
    side->addWidget(buttons);
    layout->addLayout(side);

    // The record's values.
    edit_->setPlainText(QString::fromStdString(textdlg::EditTextFromStored(text.Text)));
    // A Justify outside 0..2 (for example 7) selects nothing. OnOK then stores the index -1.
    justify_->setCurrentIndex(text.Justify >= 0 && text.Justify <= 2 ? text.Justify : -1);
    useBG_->setChecked(text.UseBGColor != 0);
    // The search starts at 1 because index 0 is the default, so an angle such as 45 shows "None".
    int rotation_index = 0;
    for (int i = 1; i < 4; ++i) {
        if (text.Rotate == kRotations[i])
            rotation_index = i;
    }
    rotate_[rotation_index]->setChecked(true);
    ShowRotationIcon(kRotationIcons[rotation_index]);
    // The swatch shows the background colour even while the "Use background color" box is
    // unticked.
    swatch_->SetColor(text.BGColor);

    connect(font, &QPushButton::clicked, this, [this] { OnChooseFont(); });
    connect(insert, &QPushButton::clicked, this, [this] { OnInsertFormat(); });
    connect(swatch_, &CColorSwatch::clicked, this, [this] { OnChooseColor(); });
    connect(buttons, &QDialogButtonBox::accepted, this, [this] { OnOK(); });
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    resize(630, 360);
}

// The icon id is recorded even if its image fails to load. In that case the empty pixmap clears
// the label.
void CEnterTextDlg::ShowRotationIcon(int icon) {
    shownIcon_ = icon;
    const unsigned char* data = nullptr;
    std::size_t size = 0;
    QPixmap pixmap;
    if (textres::LoadImageData(icon, &data, &size))
        pixmap.loadFromData(data, static_cast<uint>(size), "PNG");
    rotateIcon_->setPixmap(pixmap);
}

int CEnterTextDlg::InsertMenuId() const {
    // A null area, or an area whose next linked area is itself, gets the page-information menu.
    // Only linked areas look at the tool manager's flag.
    if (area_ == nullptr || area_->GetNextLinked() == area_)
        return textres::IDR_MENU_PAGE_INFO;
    const CToolManager* manager = area_->GetToolManager();
    if (manager != nullptr && manager->fullInformation != 0)
        return textres::IDR_MENU_FULL_INFO;
    return textres::IDR_MENU_SHORT_INFO;
}

// The menu is rebuilt from the resource each time. Items with command 0 become separators, and
// every other action carries its command in its data.
void CEnterTextDlg::OnInsertFormat() {
    // Loaded afresh each time and gone after the choice.
    QMenu menu(this);
    menu.setObjectName(QString("InsertMenu%1").arg(InsertMenuId()));
    for (const textres::MenuItem& item : textres::LoadMenu(InsertMenuId())) {
        if (item.command == 0) {
            menu.addSeparator();
            continue;
        }
        QAction* action = menu.addAction(QString::fromLatin1(item.label));
        action->setData(item.command);
    }
    // The runner returns 0 when the menu is dismissed without a choice, and then nothing is
    // inserted.
    const UINT command = platform::RunPopupMenu(&menu, [](void* m) -> UINT {
        QAction* chosen = static_cast<QMenu*>(m)->exec(QCursor::pos());
        return chosen != nullptr ? chosen->data().toUInt() : 0;
    });
    if (command != 0)
        InsertFormatCode(command);
}

bool CEnterTextDlg::InsertFormatCode(unsigned command) {
    // An unknown command yields an empty code, so nothing is inserted and false is returned. The
    // code relies on a non-null string coming back.
    const char* code = textres::FormatCodeOfCommand(command);
    if (code[0] == '\0')
        return false;
    edit_->insertPlainText(QString::fromLatin1(code));  // replaces the selection
    edit_->setFocus();
    return true;
}

// Saved settings are applied first, so a record without a face opens the chooser from the saved
// font.
void CEnterTextDlg::OnChooseFont() {
    textsettings::ApplySavedSettings(&text);
    platform::FontChoice choice;
    choice.faceName = text.Facename;
    // Sizes are kept in whole points. Fontsize 12 is offered as 120 tenths, and a chosen 115
    // tenths comes back as 11.
    choice.pointSizeTenths = text.Fontsize * 10;
    choice.italic = text.Italic != 0;
    choice.underline = text.Underline != 0;
    choice.strikeOut = text.Strikeout != 0;
    // The offered weight comes only from Bold (700 or 400), not from Weight. Bold is set back only
    // for exactly 700, so a chosen 600 leaves Bold at 0 while Weight keeps 600.
    choice.weight = text.Bold == 1 ? 700 : 400;
    choice.color = text.TextColor;
    choice.scalableOnly = true;
    choice.existingOnly = true;
    choice.effects = true;
    if (!platform::ChooseFont(this, choice))
        return;
    text.Facename = choice.faceName;
    text.Stylename = choice.styleName;
    text.Fontsize = choice.pointSizeTenths / 10;
    text.Weight = choice.weight;
    text.Italic = choice.italic ? 1 : 0;
    text.Underline = choice.underline ? 1 : 0;
    text.Strikeout = choice.strikeOut ? 1 : 0;
    text.Bold = choice.weight == 700 ? 1 : 0;
    text.TextColor = choice.color;
    // Saved at once, even if this dialog or Text Properties is cancelled later.
    textsettings::SaveSettings(&text);
}

void CEnterTextDlg::OnChooseColor() {
    // Loaded before the table is copied in, so a table that was cleared in memory is refilled from
    // the saved settings.
    textsettings::LoadCustomColors();
    platform::ColorChoice choice;
    choice.color = text.BGColor;
    choice.fullOpen = true;
    COLORREF* custom = textsettings::CustomColors();
    for (int i = 0; i < platform::kCustomColorCount; ++i)
        choice.custom[i] = custom[i];
    if (!platform::ChooseColor(this, choice))
        return;
    text.BGColor = choice.color;
    swatch_->SetColor(text.BGColor);
    // Choosing a colour ticks the box. A cancelled chooser leaves the box, the colour and the
    // custom table as they were.
    useBG_->setChecked(true);
    for (int i = 0; i < platform::kCustomColorCount; ++i)
        custom[i] = choice.custom[i];
    textsettings::SaveCustomColors();
}

void CEnterTextDlg::OnOK() {
    // With empty content the saved settings are skipped, so the face stays as it was, possibly
    // empty.
    text.Text = textdlg::StoredTextFromEdit(edit_->toPlainText().toStdString());
    if (!text.Text.empty())
        textsettings::ApplySavedSettings(&text);
    // -1 when no item is selected.
    text.Justify = justify_->currentIndex();
    text.UseBGColor = useBG_->isChecked() ? 1 : 0;
    // The first checked radio decides the angle. The radios are built so that one is always
    // checked.
    for (int i = 0; i < 4; ++i) {
        if (rotate_[i]->isChecked()) {
            text.Rotate = kRotations[i];
            break;
        }
    }
    accept();
}

// ---- Text Properties -------------------------------------------------------------------------

CTextPropertiesDlg::CTextPropertiesDlg(CTextTool* owner, const CTextObject& t, const ToolRect& r,
                                       QWidget* parent)
    : QDialog(parent), text(t), rect(r), area(owner) {
    setObjectName("TextProperties10003");
    setWindowTitle(tr("Text Properties"));
    auto* layout = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    const char* labels[4] = {"&XPos:", "&YPos:", "&Width:", "&Height:"};
    const char* names[4] = {"XPos12000", "YPos12001", "Width1000", "Height1001"};
    // The edits are ordered x, y, width, height. That order matches both the values shown below
    // and the ToolRect arguments in OnOK.
    for (int i = 0; i < 4; ++i) {
        edits_[i] = Named(new CMeasurementEdit(this), names[i]);
        edits_[i]->SetDecimals(3);
        form->addRow(tr(labels[i]), edits_[i]);
    }
    units_ = Named(new CUnitComboBox(this), "Units1002");
    units_->FillUnits();
    form->addRow(tr("&Units:"), units_);
    layout->addLayout(form);

    auto* content = new QGroupBox(tr("Preset text content"), this);
    auto* contentLayout = new QVBoxLayout(content);
    useContent_ = Named(new QCheckBox(tr("Use &content"), content), "UseContent12021");
    define_ = Named(new QPushButton(tr("&Define Content..."), content), "DefineContent12002");
    contentLayout->addWidget(useContent_);
    contentLayout->addWidget(define_);
    layout->addWidget(content);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setObjectName("OK1");
    buttons->button(QDialogButtonBox::Cancel)->setObjectName("Cancel2");
    layout->addWidget(buttons);

    // The copies' values, in the rectangle's display unit.
    units_->SetUnit(rect.unit);
    shownUnit_ = units_->GetUnit();
    const double values[4] = {rect.x, rect.y, rect.width, rect.height};
    for (int i = 0; i < 4; ++i)
        edits_[i]->SetValue(ToDisplayUnits(values[i], shownUnit_));
    // Only a UseTextData of exactly 1 counts as on.
    useContent_->setChecked(text.UseTextData == 1);
    define_->setEnabled(text.UseTextData == 1);

    connect(units_, &QComboBox::currentIndexChanged, this, [this] { OnUnitChanged(); });
    connect(useContent_, &QCheckBox::clicked, this, [this] { OnUseContent(); });
    connect(define_, &QPushButton::clicked, this, [this] { OnDefineContent(); });
    connect(buttons, &QDialogButtonBox::accepted, this, [this] { OnOK(); });
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

// Each shown value goes back to internal units from the previous unit and then out in the new one.
// For example, 2.000 inches becomes 50.800 millimetres. shownUnit_ is updated afterwards so the
// next change starts from millimetres.
void CTextPropertiesDlg::OnUnitChanged() {
    const int unit = units_->GetUnit();
    for (CMeasurementEdit* edit : edits_)
        edit->SetValue(ToDisplayUnits(ToInternalUnits(edit->GetValue(), shownUnit_), unit));
    shownUnit_ = unit;
}

// Toggles the copy's flag and keeps the check box and the Define button in step with it. The area
// sees the flag only if Text Properties is accepted.
void CTextPropertiesDlg::OnUseContent() {
    text.UseTextData = text.UseTextData == 1 ? 0 : 1;
    useContent_->setChecked(text.UseTextData == 1);
    define_->setEnabled(text.UseTextData == 1);
}

void CTextPropertiesDlg::OnDefineContent() {
    // The inner dialog gets the current copy, with the flag as toggled. On Accepted the whole
    // record is replaced, font and rotation included.
    CEnterTextDlg dialog(area, text, this);
    if (RunModal(&dialog) == QDialog::Accepted)
        text = dialog.text;
}

void CTextPropertiesDlg::OnOK() {
    // The values go in exactly as shown, together with the shown unit. For example, 10 entered in
    // millimetres comes out as x 1000 with unit 2.
    const int unit = units_->GetUnit();
    rect = ToolRect(edits_[0]->GetValue(), edits_[1]->GetValue(), edits_[2]->GetValue(),
                    edits_[3]->GetValue(), unit);
    accept();
}
