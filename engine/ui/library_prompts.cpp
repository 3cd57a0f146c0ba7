/*
 * Gives the library controls their message-box questions and reports, and turns path bytes into
 * text fit for a dialog. A file-scope default instance answers through QMessageBox unless Set has
 * installed other prompts; Get returns whichever is current, so callers ask Get each time rather
 * than keeping a pointer. Every name shown in a box first goes through DisplayName.
 */
#include "engine/ui/library_prompts.h"

#include <QMessageBox>
#include <QPushButton>
#include <QString>

namespace {

// Answers when nothing is installed; it lives for the whole program, so Get can hand out its
// address.
LibraryPrompts g_default;
// Null until Set installs prompts; not owned here, so whoever installs them keeps them alive while
// they are set.
LibraryPrompts* g_prompts = nullptr;

QString Text(const std::string& s) {
    return QString::fromStdString(DisplayName(s));
}

}  // namespace

std::string DisplayName(const std::string& bytes) {
    QString text = QString::fromUtf8(bytes.data(), static_cast<qsizetype>(bytes.size()));
    // A name such as "a\nb.xml" shows as "a b.xml", so one name never spreads over several lines
    // of the dialog text.
    text.replace(QLatin1Char('\n'), QLatin1Char(' ')).replace(QLatin1Char('\r'), QLatin1Char(' '));
    return text.toStdString();
}

library_files::ClashAnswer LibraryPrompts::AskNameClash(QWidget* parent, const std::string& name,
                                                        const std::string& folder) {
    QMessageBox box(parent);
    box.setIcon(QMessageBox::Question);
    box.setWindowTitle("Template Already There");
    box.setText(QString("A file named \"%1\" is already in \"%2\".").arg(Text(name), Text(folder)));
    box.setInformativeText("Replace it, keep both (the new one gets a number), or cancel?");
    QPushButton* replace = box.addButton("&Replace", QMessageBox::DestructiveRole);
    QPushButton* keep = box.addButton("&Keep Both", QMessageBox::AcceptRole);
    box.addButton(QMessageBox::Cancel);
    // Enter picks Keep Both, so the default answer loses no file.
    box.setDefaultButton(keep);
    box.exec();
    // Any button other than Replace or Keep Both, Cancel included, gives kCancel.
    if (box.clickedButton() == replace)
        return library_files::ClashAnswer::kReplace;
    if (box.clickedButton() == keep)
        return library_files::ClashAnswer::kKeepBoth;
    return library_files::ClashAnswer::kCancel;
}

bool LibraryPrompts::ConfirmDelete(QWidget* parent, const std::vector<std::string>& names) {
    // One name is quoted; otherwise only the count is given, e.g. three names give "these 3
    // templates".
    QString what = names.size() == 1
                       ? QString("\"%1\"").arg(Text(names.front()))
                       : QString("these %1 templates").arg(static_cast<qulonglong>(names.size()));
    // No is the default button; only an explicit Yes returns true.
    return QMessageBox::question(
               parent, "Move to Trash", QString("Move %1 to the trash?").arg(what),
               QMessageBox::Yes | QMessageBox::No, QMessageBox::No) == QMessageBox::Yes;
}

void LibraryPrompts::ReportFailure(QWidget* parent, const std::string& text) {
    // The text is not passed through DisplayName, so its line breaks stay and keep the sentences
    // apart.
    QMessageBox::warning(parent, "Template Library",
                         QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())));
}

LibraryPrompts* LibraryPrompts::Get() {
    return g_prompts ? g_prompts : &g_default;
}

// Handing back the previous prompts lets a test put them back when it is done.
LibraryPrompts* LibraryPrompts::Set(LibraryPrompts* prompts) {
    LibraryPrompts* old = g_prompts;
    g_prompts = prompts;
    return old;
}
