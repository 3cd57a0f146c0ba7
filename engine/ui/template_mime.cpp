/*
 * Packs template paths into mime data for the clipboard and drags, and reads them back. The
 * private format holds the raw path bytes, each followed by a NUL, and a second format holds "1"
 * for a cut; file URLs are set beside them for other programs. Reading prefers the private format
 * and otherwise falls back to local file URLs matching *.xml.
 */
#include "engine/ui/template_mime.h"

#include <QFile>
#include <QMimeData>
#include <QUrl>

#include "platform/files.h"

QMimeData* MakeTemplatesMimeData(const std::vector<std::string>& paths, bool cut) {
    auto* data = new QMimeData;
    QByteArray bytes;
    QList<QUrl> urls;
    for (const std::string& p : paths) {
        bytes.append(p.data(), static_cast<qsizetype>(p.size()));
        // A NUL cannot occur in a path, so it separates them: "/a/x.xml" and "/b/y.xml" become
        // "/a/x.xml\0/b/y.xml\0".
        bytes.append('\0');
        urls.append(QUrl::fromLocalFile(QFile::decodeName(QByteArray::fromStdString(p))));
    }
    data->setData(kTemplatePathsMime, bytes);
    if (cut)
        data->setData(kTemplatesCutMime, "1");
    data->setUrls(urls);
    return data;
}

std::vector<std::string> TemplatePathsOf(const QMimeData* data, bool* cut) {
    std::vector<std::string> paths;
    if (cut)
        *cut = false;
    if (!data)
        return paths;
    if (data->hasFormat(kTemplatePathsMime)) {
        const QByteArray bytes = data->data(kTemplatePathsMime);
        for (const QByteArray& part : bytes.split('\0')) {
            // The trailing NUL leaves an empty last part, skipped here; parts not starting with
            // '/' are dropped too, so only absolute paths come back.
            if (!part.isEmpty() && part.startsWith('/'))
                paths.push_back(part.toStdString());
        }
        if (cut)
            *cut = data->data(kTemplatesCutMime) == "1";
        return paths;
    }
    for (const QUrl& url : data->urls()) {
        if (!url.isLocalFile())
            continue;
        // encodeName turns the URL's text back into local file-name bytes, the reverse of the
        // decodeName used when the URLs were made.
        std::string path = QFile::encodeName(url.toLocalFile()).toStdString();
        if (platform::MatchesPattern("*.xml", path))
            paths.push_back(path);
    }
    return paths;
}
