/*
 * Turns a template file into the path of its cached PNG, and reads and writes those PNGs with the
 * tooltip kept in a PNG text entry under kToolTipKey, so the picture and its tooltip are stored
 * and loaded together. CacheFile hashes the path together with the stamp that StampOf reads and
 * the pixel size. Any change to the file's size or modification time therefore gives a new name,
 * and the old entry is simply never looked up again. ToolTipOf builds the tooltip text from the
 * template's fields.
 */
#include "engine/ui/thumbnail_cache.h"

#include <sys/stat.h>

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <cstdlib>

#include "engine/template_list.h"

namespace thumbnails {

namespace {

constexpr const char* kToolTipKey = "Corvantis-Tooltip";

QString FromBytes(const std::string& s) {
    return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
}

// "4.000000IN" as "4 in"; text in another form as it stands.
QString Length(const std::string& text, QString* unit) {
    // strtod reads the leading number and sets end where the unit suffix begins; end left at the
    // start means no number was read.
    char* end = nullptr;
    double value = std::strtod(text.c_str(), &end);
    if (end == text.c_str())
        return FromBytes(text);
    std::string rest(end);
    // The unit is only set when one is found, so in ToolTipOf a unit on the height replaces the
    // width's and a height without one keeps it.
    if (rest.find("IN") != std::string::npos)
        *unit = "in";
    else if (rest.find("MM") != std::string::npos)
        *unit = "mm";
    // Format 'g' with 6 digits drops trailing zeros: 4.000000 prints as 4 and 210.5 as 210.5.
    return QString::number(value, 'g', 6);
}

}  // namespace

std::string DefaultCacheDir() {
    const char* xdg = std::getenv("XDG_CACHE_HOME");
    std::string base;
    // Only an absolute XDG_CACHE_HOME is used; a relative or empty one falls back to HOME/.cache,
    // and to /tmp/.cache when HOME is unset or empty.
    if (xdg && xdg[0] == '/') {
        base = xdg;
    } else {
        const char* home = std::getenv("HOME");
        base = std::string(home && home[0] ? home : "/tmp") + "/.cache";
    }
    return base + "/corvantis/thumbnails";
}

bool StampOf(const std::string& path, FileStamp* stamp) {
    struct stat st;
    if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        return false;
    stamp->size = static_cast<std::int64_t>(st.st_size);
    // Whole nanoseconds, so 12 s and 500 ns give 12000000500, and a rewrite within the same second
    // still changes the stamp.
    stamp->mtimeNs = static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    return true;
}

std::string CacheFile(const std::string& cacheDir, const std::string& path, const FileStamp& stamp,
                      int pixels) {
    QCryptographicHash hash(QCryptographicHash::Sha1);
    hash.addData(QByteArrayView(path.data(), static_cast<qsizetype>(path.size())));
    // NUL bytes separate the fields, so the boundary between path, size, time and pixels is part
    // of what gets hashed.
    QByteArray rest = '\0' + QByteArray::number(static_cast<qlonglong>(stamp.size)) + '\0' +
                      QByteArray::number(static_cast<qlonglong>(stamp.mtimeNs)) + '\0' +
                      QByteArray::number(pixels);
    hash.addData(rest);
    return cacheDir + "/" + hash.result().toHex().toStdString() + ".png";
}

bool Load(const std::string& cacheFile, QImage* image, QString* toolTip) {
    QImage loaded;
    // decodeName turns the byte path into a QString by the local file-name encoding; a missing or
    // unreadable file simply fails the load.
    if (!loaded.load(QFile::decodeName(QByteArray::fromStdString(cacheFile)), "PNG"))
        return false;
    *toolTip = loaded.text(kToolTipKey);
    *image = std::move(loaded);
    return true;
}

bool Store(const std::string& cacheFile, const QImage& image, const QString& toolTip) {
    const QString name = QFile::decodeName(QByteArray::fromStdString(cacheFile));
    // The parent folders are created first so that a fresh cache folder can be written into.
    QDir().mkpath(QFileInfo(name).absolutePath());
    QImage copy = image;
    copy.setText(kToolTipKey, toolTip);
    QSaveFile file(name);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    if (!copy.save(&file, "PNG")) {
        // cancelWriting discards the temporary file, leaving any existing cache file as it was.
        file.cancelWriting();
        return false;
    }
    return file.commit();
}

QString ToolTipOf(const CPageTemplate& t) {
    // Falls back to the page name when the template has no name of its own.
    QString paper = FromBytes(t.GetName().empty() ? t.GetPageName() : t.GetName());
    QString unit;
    QString w = Length(t.GetWidthText(), &unit);
    QString h = Length(t.GetHeightText(), &unit);
    QString text = QString("Paper: %1").arg(paper);
    if (!t.GetOrientation().empty())
        text += QString("\nOrientation: %1").arg(FromBytes(t.GetOrientation()));
    if (!w.isEmpty() || !h.isEmpty())
        text += QString("\nSize: %1 x %2%3").arg(w, h, unit.isEmpty() ? "" : " " + unit);
    text +=
        QString("\nAreas: %1 image, %2 text").arg(t.GetImageAreaCount()).arg(t.GetTextAreaCount());
    return text;
}

}  // namespace thumbnails
