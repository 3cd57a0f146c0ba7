/*
 * Runs Qt's non-native colour and font dialogs, translating COLORREF to and from QColor.
 * ChooseColor copies the caller's custom colours into QColorDialog's process-wide slots, runs the
 * dialog, and reads the slots back. ChooseFont builds a starting QFont from the FontChoice and
 * selects the style of the resolved family that matches its weight and slant. It can add a colour
 * row whose swatch opens ChooseColor, and on acceptance it writes the font and colour back into
 * the choice.
 */
#include "framework/widgets/qt_system_dialogs.h"

#include <QColorDialog>
#include <QDialogButtonBox>
#include <QFontDatabase>
#include <QFontDialog>
#include <QFontInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "framework/widgets/color_swatch.h"

namespace {

QColor ToQColor(COLORREF c) {
    return QColor(int(GetRValue(c)), int(GetGValue(c)), int(GetBValue(c)));
}

COLORREF FromQColor(const QColor& c) {
    return RGB(unsigned(c.red()), unsigned(c.green()), unsigned(c.blue()));
}

// Qt's weights (100..900 since Qt 6) are the system's weights.
int ClampWeight(int weight) {
    // An unset or non-positive weight becomes 400 and anything above 1000 is capped, e.g. 0 → 400,
    // 1200 → 1000.
    return weight < 1 ? 400 : (weight > 1000 ? 1000 : weight);
}

}  // namespace

bool QtSystemDialogs::ChooseColor(void* ownerWidget, platform::ColorChoice& choice) {
    for (int i = 0; i < platform::kCustomColorCount; ++i)
        QColorDialog::setCustomColor(i, ToQColor(choice.custom[i]));
    QColorDialog dialog(ToQColor(choice.color), static_cast<QWidget*>(ownerWidget));
    dialog.setOption(QColorDialog::DontUseNativeDialog, true);
    const bool ok = dialog.exec() == QDialog::Accepted;
    // The slots are read back even when the dialog is cancelled, so custom colours edited in a
    // cancelled dialog are kept.
    for (int i = 0; i < platform::kCustomColorCount; ++i)
        choice.custom[i] = FromQColor(QColorDialog::customColor(i));
    if (ok)
        choice.color = FromQColor(dialog.selectedColor());
    return ok;
}

bool QtSystemDialogs::ChooseFont(void* ownerWidget, platform::FontChoice& choice) {
    QFont initial(QString::fromStdString(choice.faceName));
    // pointSizeTenths 120 starts the dialog at 12.0 points; zero or a negative value falls back to
    // 12 points.
    initial.setPointSizeF(choice.pointSizeTenths > 0 ? choice.pointSizeTenths / 10.0 : 12.0);
    initial.setWeight(QFont::Weight(ClampWeight(choice.weight)));
    initial.setItalic(choice.italic);
    initial.setUnderline(choice.underline);
    initial.setStrikeOut(choice.strikeOut);
    // The dialog selects a style by name: take the style of the family in use
    // (the face or its substitute) whose weight and slant are those asked for.
    const QString family = QFontInfo(initial).family();
    // The same clamped weight is compared here, so weight 700 without italic picks the style with
    // weight 700 that is not italic; with no match, no style name is set.
    for (const QString& style : QFontDatabase::styles(family)) {
        if (QFontDatabase::weight(family, style) == ClampWeight(choice.weight) &&
            QFontDatabase::italic(family, style) == choice.italic) {
            initial.setFamily(family);
            initial.setStyleName(style);
            break;
        }
    }

    QFontDialog fonts(initial, static_cast<QWidget*>(ownerWidget));
    QFontDialog::FontDialogOptions options = QFontDialog::DontUseNativeDialog;
    if (choice.scalableOnly)
        options |= QFontDialog::ScalableFonts;
    fonts.setOptions(options);

    // The colour: a swatch and a button under the font dialog's own widgets.
    COLORREF color = choice.color;
    CColorSwatch* swatch = nullptr;
    if (choice.effects) {
        auto* row = new QWidget(&fonts);
        auto* rowLayout = new QHBoxLayout(row);
        rowLayout->setContentsMargins(0, 0, 0, 0);
        rowLayout->addWidget(new QLabel(QObject::tr("Color:"), row));
        swatch = new CColorSwatch(row);
        swatch->setObjectName("FontColor");
        swatch->SetColor(color);
        rowLayout->addWidget(swatch);
        rowLayout->addStretch(1);
        // The lambda captures color and swatch by reference. This holds because fonts.exec runs
        // modally before this function returns.
        QObject::connect(swatch, &CColorSwatch::clicked, &fonts, [&] {
            platform::ColorChoice c;
            c.color = color;
            // The current slots are passed in, so ChooseColor writes them back unchanged unless
            // the user edits them.
            for (int i = 0; i < platform::kCustomColorCount; ++i)
                c.custom[i] = FromQColor(QColorDialog::customColor(i));
            // Passing the font dialog as owner places the colour dialog over it.
            if (ChooseColor(&fonts, c)) {
                color = c.color;
                swatch->SetColor(color);
            }
        });
        if (auto* layout = fonts.layout())
            layout->addWidget(row);
    }
    // On cancel the choice is left untouched, including any colour picked in the row.
    if (fonts.exec() != QDialog::Accepted)
        return false;
    const QFont font = fonts.selectedFont();
    choice.faceName = font.family().toStdString();
    choice.styleName = font.styleName().toStdString();
    if (choice.styleName.empty())
        choice.styleName = QFontDatabase::styleString(font).toStdString();
    // Rounds to the nearest tenth: 14 points gives 140, and 10.25 points gives 103.
    choice.pointSizeTenths = int(font.pointSizeF() * 10.0 + 0.5);
    choice.weight = int(font.weight());
    choice.italic = font.italic();
    choice.underline = font.underline();
    choice.strikeOut = font.strikeOut();
    // This is the colour last accepted in the row, or the starting colour if the row was never
    // used or not shown.
    choice.color = color;
    return true;
}
