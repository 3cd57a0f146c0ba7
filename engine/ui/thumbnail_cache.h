// The picture cache of the template list: one PNG per template under
// $XDG_CACHE_HOME/corvantis/thumbnails/ (~/.cache/... without it), named by
// a hash of the template's path, file size, modification time and the
// picture size, so a changed file is simply not found and drawn again. The
// tooltip travels inside the PNG.
#pragma once

#include <QImage>
#include <QString>
#include <cstdint>
#include <string>

class CPageTemplate;

namespace thumbnails {

// The default cache folder.
std::string DefaultCacheDir();

struct FileStamp {
    std::int64_t size = 0;
    std::int64_t mtimeNs = 0;
};
// The size and modification time of a regular file; false when it is not there.
bool StampOf(const std::string& path, FileStamp* stamp);

// The cache file of a template in `cacheDir`.
std::string CacheFile(const std::string& cacheDir, const std::string& path, const FileStamp& stamp,
                      int pixels);

// The cached picture and its tooltip; false when there is none usable.
bool Load(const std::string& cacheFile, QImage* image, QString* toolTip);
// Stores a picture with its tooltip (written beside and renamed, so a reader
// never sees half a file); false when the cache cannot be written.
bool Store(const std::string& cacheFile, const QImage& image, const QString& toolTip);

// The tooltip of a template read from its file: paper, orientation, size and
// the number of image and text areas.
QString ToolTipOf(const CPageTemplate& t);

}  // namespace thumbnails
