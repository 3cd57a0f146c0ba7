/*
 * Moves XML templates between a folder tree and a single package text, in both directions. Export
 * walks the folder depth first without following links. It keeps each *.xml file that starts with
 * an XML declaration and holds a </Template>, rewrites its declaration as <Header>…</Header>, and
 * wraps it in <File> and <Folder> blocks under a size cap; the blocks are named in Latin-1 with
 * backslash separators. Import runs in two steps that must come in order: PlanImport checks the
 * whole package text and the destination and records each file as offsets into that text.
 * ExecuteImport, given the same text, then makes the folders and replaces each file through a
 * temporary file and a rename, opening folders one component at a time without following links.
 * The Describe functions turn the result structures into messages, and a process-wide flag picks
 * between openat2 and plain openat.
 */
#include "engine/template_package.h"

#include <dirent.h>
#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <random>

#include "platform/files.h"

namespace tpf {
namespace {

// A template qualifies only if it begins with this prefix and holds kTemplateEnd, and export cuts
// each template right after its first kTemplateEnd.
constexpr std::string_view kDeclStart = "<?xml version=\"1.0\"";
constexpr std::string_view kTemplateEnd = "</Template>";
constexpr std::string_view kPackageOpen = "<TemplatePackageFile>";
constexpr std::string_view kPackageClose = "</TemplatePackageFile>";
constexpr std::string_view kFolderOpen = "<Folder>";
constexpr std::string_view kFolderClose = "</Folder>";
constexpr std::string_view kFileOpen = "<File>";
constexpr std::string_view kFileClose = "</File>";
// The XML declaration of each template is carried between these tags, and FromPackageText turns
// them back into '<' and '>'.
constexpr std::string_view kHeaderOpen = "<Header>";
constexpr std::string_view kHeaderClose = "</Header>";

// Replaces every `from` in `text` by `to`, left to right, in one pass.
std::string ReplaceAll(std::string_view text, std::string_view from, std::string_view to) {
    std::string out;
    out.reserve(text.size());
    std::size_t pos = 0;
    for (;;) {
        std::size_t hit = text.find(from, pos);
        if (hit == std::string_view::npos)
            break;
        out.append(text.substr(pos, hit - pos));
        out.append(to);
        // Searching resumes after the replaced text, so a `to` that holds `from` is not replaced
        // again: replacing "<" by "<<" in "a<b" gives "a<<b".
        pos = hit + from.size();
    }
    out.append(text.substr(pos));
    return out;
}

// The same set that isspace accepts in the C locale, without depending on the current locale.
bool IsSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

std::string ErrnoText(int error) {
    return std::strerror(error);
}

// ---- UTF-8 -------------------------------------------------------------------

// Decodes the next code point of `s` at *pos; -1 for a malformed sequence.
long NextCodePoint(std::string_view s, std::size_t* pos) {
    // Bytes are read as unsigned so that the masks below see values 0x80 to 0xFF rather than
    // negative chars.
    auto byte = [&](std::size_t i) { return static_cast<unsigned char>(s[i]); };
    unsigned char c = byte(*pos);
    if (c < 0x80) {
        ++*pos;
        return c;
    }
    int extra;
    long cp;
    // The lead byte fixes how many continuation bytes follow and gives the high bits; for example
    // 0xC3 gives extra 1 and cp 3.
    if ((c & 0xE0) == 0xC0) {
        extra = 1;
        cp = c & 0x1F;
    } else if ((c & 0xF0) == 0xE0) {
        extra = 2;
        cp = c & 0x0F;
    } else if ((c & 0xF8) == 0xF0) {
        extra = 3;
        cp = c & 0x07;
    } else {
        return -1;
    }
    // Fails when the sequence would run past the end: for a 2-byte string at pos 1 with extra 1, 1
    // + 1 >= 2 rejects it. On every failure *pos is left where it was.
    if (*pos + extra >= s.size())
        return -1;
    for (int i = 1; i <= extra; ++i) {
        unsigned char cc = byte(*pos + i);
        if ((cc & 0xC0) != 0x80)
            return -1;
        // Each continuation byte adds six bits: C3 A9 gives (3 << 6) | 0x29 = 0xE9.
        cp = (cp << 6) | (cc & 0x3F);
    }
    // Rejects overlong forms (for example C0 80 for zero), values above the Unicode range, and
    // UTF-16 surrogate code points.
    static const long kMin[] = {0, 0x80, 0x800, 0x10000};
    if (cp < kMin[extra] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
        return -1;
    *pos += extra + 1;
    return cp;
}

// Writes at most three bytes, so callers pass code points below 0x10000, as every caller in this
// file does.
void AppendUtf8(long cp, std::string* out) {
    if (cp < 0x80) {
        out->push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
        out->push_back(static_cast<char>(0xC0 | (cp >> 6)));
        out->push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
        out->push_back(static_cast<char>(0xE0 | (cp >> 12)));
        out->push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out->push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
}

// A name holding one of the package's own tags is refused, because the importer finds blocks by
// searching for these tags and would read such a name as structure.
bool HoldsPackageTag(std::string_view name) {
    for (std::string_view tag : {kFolderOpen, kFolderClose, kFileOpen, kFileClose, kHeaderOpen,
                                 kHeaderClose, kPackageOpen, kPackageClose}) {
        if (name.find(tag) != std::string_view::npos)
            return true;
    }
    return false;
}

// ---- export ------------------------------------------------------------------

struct ExportFolder {
    std::string path;      // on disk
    std::string relative;  // in the package: Latin-1, backslashes
    // The template file names in `path`, each already known to convert with NameToLatin1.
    std::vector<std::string> files;
};

// lstat makes a link to a folder count as not a folder.
bool IsDirectoryNoFollow(const std::string& path) {
    struct stat st;
    return lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// The names of the folders in `path` (not links to folders), sorted.
std::vector<std::string> SubFolders(const std::string& path) {
    std::vector<std::string> names;
    // An unreadable folder yields no sub-folders rather than an error.
    DIR* dir = opendir(path.c_str());
    if (!dir)
        return names;
    while (dirent* entry = readdir(dir)) {
        std::string name = entry->d_name;
        if (name == "." || name == "..")
            continue;
        bool isDir;
        // d_type saves a stat per entry; file systems that report DT_UNKNOWN fall back to lstat.
        if (entry->d_type == DT_DIR) {
            isDir = true;
        } else if (entry->d_type == DT_UNKNOWN) {
            isDir = IsDirectoryNoFollow(platform::JoinPath(path, name));
        } else {
            isDir = false;  // links included: they are not followed
        }
        if (isDir)
            names.push_back(std::move(name));
    }
    closedir(dir);
    // Sorting makes the package order independent of the order readdir returns.
    std::sort(names.begin(), names.end());
    return names;
}

// Strips trailing slashes but keeps a lone "/", so "a/b/" gives "b", "name" gives "name" and "/"
// gives the empty string.
std::string LastComponent(std::string path) {
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

// A file is exported only if it begins with the declaration prefix and holds a closing template
// tag somewhere.
bool Qualifies(std::string_view text) {
    return text.substr(0, kDeclStart.size()) == kDeclStart &&
           text.find(kTemplateEnd) != std::string_view::npos;
}

// Takes the text from the first '<' to the first '>' as the declaration and replaces every
// identical copy of it by <Header>…</Header>, keeping the inner text: <?xml
// version="1.0"?><Template>a</Template>x becomes <Header>?xml
// version="1.0"?</Header><Template>a</Template>.
std::string ToPackageText(std::string_view text) {
    std::size_t lt = text.find('<');
    std::size_t gt = text.find('>');
    std::string out;
    if (lt != std::string_view::npos && gt != std::string_view::npos && lt < gt) {
        std::string_view inside = text.substr(lt + 1, gt - lt - 1);
        std::string decl = "<" + std::string(inside) + ">";
        std::string header =
            std::string(kHeaderOpen) + std::string(inside) + std::string(kHeaderClose);
        out = ReplaceAll(text, decl, header);
    } else {
        out = std::string(text);
    }
    // Anything after the first closing template tag is dropped, so trailing text is not carried
    // into the package.
    std::size_t end = out.find(kTemplateEnd);
    if (end != std::string::npos)
        out.resize(end + kTemplateEnd.size());
    return out;
}

// Reverses ToPackageText by turning every <Header> into '<' and every </Header> into '>'. Trailing
// white space is trimmed, which removes the tab indentation that export puts before </File> and
// that ends up inside the slice import passes in.
std::string FromPackageText(std::string_view content) {
    std::string out = ReplaceAll(ReplaceAll(content, kHeaderOpen, "<"), kHeaderClose, ">");
    while (!out.empty() && IsSpace(out.back()))
        out.pop_back();
    return out;
}

// Converts a UTF-8 name to one byte per code point. It fails on malformed UTF-8 (NextCodePoint's
// -1 is below 0x20), on controls, on the range 0x80 to 0x9F, on anything above 0xFF, and on
// backslash, which the package uses as its folder separator. For example "é" (C3 A9) becomes the
// single byte 0xE9. Since bytes 0x80 to 0x9F never come out, import reading the result as
// Windows-1252 gets back the same characters.
bool NameToLatin1(std::string_view utf8, std::string* latin1) {
    latin1->clear();
    if (HoldsPackageTag(utf8))
        return false;
    std::size_t pos = 0;
    while (pos < utf8.size()) {
        long cp = NextCodePoint(utf8, &pos);
        if (cp < 0x20 || cp == 0x7F || (cp >= 0x80 && cp < 0xA0) || cp > 0xFF || cp == '\\')
            return false;
        latin1->push_back(static_cast<char>(cp));
    }
    return true;
}

// Decodes bytes as Windows-1252 into UTF-8. Bytes outside 0x80 to 0x9F become the code point of
// the same value, and the others go through kHigh. Zero entries in kHigh mark bytes with no
// character and make the call fail, leaving in *utf8 what was converted before the bad byte.
bool Windows1252ToUtf8(std::string_view bytes, std::string* utf8) {
    static const unsigned short kHigh[32] = {
        0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
        0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
        0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};
    utf8->clear();
    for (char ch : bytes) {
        unsigned char c = static_cast<unsigned char>(ch);
        long cp = c;
        if (c >= 0x80 && c < 0xA0) {
            cp = kHigh[c - 0x80];
            if (cp == 0)
                return false;
        }
        AppendUtf8(cp, utf8);
    }
    return true;
}

// Builds the package in two passes: first a plan of folders and their template names, then the
// reading of each file. *package is cleared at the start and set only when the status is kBuilt,
// so every other status leaves it empty.
ExportResult BuildPackage(const std::string& folder, bool subFolders, std::string* package,
                          const Progress& progress) {
    using S = ExportResult::Status;
    ExportResult result;
    package->clear();
    if (!platform::IsDirectory(folder)) {
        result.status = S::kFolderUnreadable;
        result.failedPath = folder;
        return result;
    }

    // The folders to take, depth first, each before its own sub-folders.
    std::vector<ExportFolder> plan;
    std::string top;
    // The top folder's own name becomes the first component of every relative path; for "/" or a
    // name that cannot be converted there is nothing to export.
    if (!NameToLatin1(LastComponent(folder), &top) || top.empty() || top == "/") {
        result.leftOut.push_back({folder, "its name cannot be carried in a package"});
        result.status = S::kNothingToExport;
        return result;
    }
    struct Pending {
        std::string path, relative;
    };
    // An explicit stack replaces recursion. Sub-folders are pushed in reverse sorted order so they
    // are popped, and planned, in sorted order, each right after its parent. Links to folders are
    // never followed because SubFolders leaves them out.
    std::vector<Pending> stack{{folder, top}};
    std::size_t total = 0;
    while (!stack.empty()) {
        Pending item = std::move(stack.back());
        stack.pop_back();
        ExportFolder entry{item.path, item.relative, {}};
        // Files whose names cannot be converted go to leftOut and are not counted in total.
        for (std::string& name : platform::ListFiles(item.path, "*.xml")) {
            std::string latin1;
            if (!NameToLatin1(name, &latin1)) {
                result.leftOut.push_back({platform::JoinPath(item.path, name),
                                          "its name cannot be carried in a package"});
                continue;
            }
            entry.files.push_back(std::move(name));
        }
        // total counts planned files, not exported ones, so the progress denominator includes
        // files later skipped as unreadable or not templates.
        total += entry.files.size();
        if (subFolders) {
            std::vector<std::string> names = SubFolders(item.path);
            for (auto it = names.rbegin(); it != names.rend(); ++it) {
                std::string latin1;
                std::string path = platform::JoinPath(item.path, *it);
                // A sub-folder that cannot be named is not pushed, so its whole sub-tree is left
                // out too.
                if (!NameToLatin1(*it, &latin1)) {
                    result.leftOut.push_back(
                        {path, "its name cannot be carried in a package (nor its sub-folders)"});
                    continue;
                }
                // The relative path grows by a backslash and the converted name, so "Top" and
                // "Sub" give "Top\Sub".
                stack.push_back({path, item.relative + "\\" + latin1});
            }
        }
        plan.push_back(std::move(entry));
    }

    // kHead opens the package. kTail is added only at the end, but its size is counted in every
    // cap check below so that the finished text cannot pass the cap.
    std::string out(kHead);
    std::size_t done = 0;
    for (const ExportFolder& entry : plan) {
        std::string block;
        std::size_t count = 0;
        for (const std::string& name : entry.files) {
            // The callback gets the number of files handled before this one; returning false
            // cancels the export, and no package is produced.
            if (progress && !progress(done, total)) {
                result.status = S::kCancelled;
                return result;
            }
            ++done;
            std::string path = platform::JoinPath(entry.path, name);
            int fd;
            struct stat st;
            // Files that cannot be opened as regular files are skipped without a leftOut entry.
            if (platform::OpenRegularFile(path, &fd, &st) != platform::OpenStatus::kOpened)
                continue;
            // The size on disk is checked before reading, so an oversized file stops the export
            // instead of being read into memory.
            if (static_cast<unsigned long long>(st.st_size) > kMaxPackageBytes) {
                close(fd);
                result.status = S::kTooLarge;
                result.failedPath = path;
                return result;
            }
            std::string text;
            bool read = platform::ReadToEnd(fd, &text);
            close(fd);
            // Unreadable files and files that are not templates are skipped silently.
            if (!read || !Qualifies(text))
                continue;
            std::string latin1;
            // This cannot fail: the same name passed NameToLatin1 in the planning pass.
            NameToLatin1(name, &latin1);
            block += "\t\t\t";
            block += kFileOpen;
            block += latin1;
            block += '\n';
            block += ToPackageText(text);
            block += "\t\t\t";
            block += kFileClose;
            block += '\n';
            ++count;
            // Checked after each file so that an export that would pass the cap stops early; the
            // folder's own tags are not counted yet and are checked once they are added.
            if (out.size() + block.size() + kTail.size() > kMaxPackageBytes) {
                result.status = S::kTooLarge;
                return result;
            }
        }
        // Folders with no exported template get no block, but their sub-folders still do, since
        // each block carries its full relative path.
        if (count == 0)
            continue;
        out += "\t\t";
        out += kFolderOpen;
        out += entry.relative;
        out += '\n';
        out += block;
        out += "\t\t";
        out += kFolderClose;
        out += '\n';
        ++result.folders;
        result.templates += count;
        if (out.size() + kTail.size() > kMaxPackageBytes) {
            result.status = S::kTooLarge;
            return result;
        }
    }
    // Reports completion once all files are handled, even when some were skipped.
    if (progress)
        progress(total, total);
    if (result.folders == 0) {
        result.status = S::kNothingToExport;
        return result;
    }
    out += kTail;
    *package = std::move(out);
    result.status = S::kBuilt;
    return result;
}

// Builds the whole package in memory before touching the disk, so no folder or file is created
// when building fails, is cancelled or finds nothing.
ExportResult ExportTemplates(const std::string& folder, bool subFolders,
                             const std::string& packagePath, const Progress& progress) {
    using S = ExportResult::Status;
    if (packagePath.empty()) {
        ExportResult result;
        result.status = S::kNoPackagePath;
        return result;
    }
    std::string text;
    ExportResult result = BuildPackage(folder, subFolders, &text, progress);
    if (result.status != S::kBuilt)
        return result;

    // Make the folders on the way, from the top down.
    std::string parent = platform::SplitPath(packagePath).folder;
    // Each prefix that ends before a '/' or at the end of the parent is a folder to make; starting
    // at 1 skips a root slash. For "/a/b" the prefixes are "/a" then "/a/b", and for "x/y" they
    // are "x" then "x/y".
    for (std::size_t pos = 1; pos <= parent.size(); ++pos) {
        if (pos != parent.size() && parent[pos] != '/')
            continue;
        std::string prefix = parent.substr(0, pos);
        if (platform::IsDirectory(prefix))
            continue;
        if (mkdir(prefix.c_str(), 0777) != 0) {
            // Something that is not a folder may be in the way.
            result.status = S::kCannotCreate;
            result.failedPath = prefix;
            // IsDirectory already said the prefix is not a folder, so EEXIST here means a
            // non-folder holds the name, and it is reported as ENOTDIR.
            result.error = errno == EEXIST ? ENOTDIR : errno;
            return result;
        }
    }
    // A nonzero return is kept as result.error and later shown through strerror.
    if (int error = platform::WriteFileAtomically(packagePath, text)) {
        result.status = S::kCannotCreate;
        result.failedPath = packagePath;
        result.error = error;
        return result;
    }
    result.status = S::kWritten;
    return result;
}

// kBuilt and kWritten share a message. leftOut is listed after every status, so skipped names are
// shown even when nothing was written.
std::string DescribeExport(const ExportResult& result, const std::string& folder,
                           const std::string& packagePath) {
    using S = ExportResult::Status;
    std::string text;
    switch (result.status) {
        case S::kWritten:
        case S::kBuilt:
            text = "Exported " + std::to_string(result.templates) +
                   (result.templates == 1 ? " template" : " templates") + " from " +
                   std::to_string(result.folders) + (result.folders == 1 ? " folder" : " folders") +
                   " to " + packagePath + ".";
            break;
        case S::kNothingToExport:
            text = "Nothing was exported: " + folder +
                   " holds no template that can be exported, so no package was written.";
            break;
        case S::kFolderUnreadable:
            text = "Nothing was exported: the folder " + result.failedPath + " cannot be read.";
            break;
        case S::kTooLarge:
            // Shifting by 20 gives the cap in units of 2^20 bytes, rounded down.
            text = "Nothing was exported: the package would be larger than " +
                   std::to_string(kMaxPackageBytes >> 20) + " MB" +
                   (result.failedPath.empty() ? std::string() : " (" + result.failedPath + ")") +
                   ".";
            break;
        case S::kNoPackagePath:
            text = "Nothing was exported: no package file was given.";
            break;
        case S::kCannotCreate:
            text = "Nothing was exported: " + result.failedPath +
                   " cannot be created: " + ErrnoText(result.error) + ".";
            break;
        case S::kCancelled:
            text = "The export was cancelled; no package was written.";
            break;
    }
    if (!result.leftOut.empty()) {
        text += "\n\nLeft out:";
        for (const LeftOut& item : result.leftOut)
            text += "\n" + item.path + ": " + item.why;
    }
    return text;
}

// ---- import ------------------------------------------------------------------

namespace {

// Shared by every OpenChild call in the process. It is cleared once openat2 proves unusable and
// set again only through UseOpenat2.
bool gUseOpenat2 = true;

// Opens the folder `name` (one checked component: not "." or "..", no '/')
// in the folder `parentFd` without following a symbolic link. -1 with errno
// on failure.
int OpenChild(int parentFd, const std::string& name) {
    // openat2 with RESOLVE_BENEATH and RESOLVE_NO_SYMLINKS refuses any link and any escape from
    // parentFd.
    if (gUseOpenat2) {
        struct open_how how;
        std::memset(&how, 0, sizeof how);
        how.flags = O_RDONLY | O_DIRECTORY | O_CLOEXEC;
        how.resolve = RESOLVE_BENEATH | RESOLVE_NO_SYMLINKS;
        long fd = syscall(SYS_openat2, parentFd, name.c_str(), &how, sizeof how);
        if (fd >= 0)
            return static_cast<int>(fd);
        // Only ENOSYS and EPERM mean openat2 itself is unusable; any other error is the answer for
        // this name.
        if (errno != ENOSYS && errno != EPERM)
            return -1;
        gUseOpenat2 = false;  // not in this kernel, or refused by a seccomp filter
    }
    // O_NOFOLLOW guards only the last component, which is enough because the name is a single
    // component.
    return openat(parentFd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
}

// Checks one name of a package (after conversion to UTF-8); empty when it
// is a plain name, else why not.
std::string CheckComponent(const std::string& name) {
    // The rules apply to the UTF-8 form, so NAME_MAX is compared with its byte length; a name of
    // 300 ASCII letters is refused.
    if (name.empty())
        return "an empty name";
    if (name == "." || name == "..")
        return "the name \"" + name + "\"";
    for (char c : name) {
        unsigned char u = static_cast<unsigned char>(c);
        if (u < 0x20 || u == 0x7F)
            return "a control character in a name";
        if (c == '/')
            return "a \"/\" in a name";
    }
    // Names such as "C:" or "d:x" are refused even though Linux would accept them.
    if (name.size() >= 2 && name[1] == ':' &&
        ((name[0] >= 'A' && name[0] <= 'Z') || (name[0] >= 'a' && name[0] <= 'z')))
        return "a drive letter";
    if (name.size() > NAME_MAX)
        return "a name longer than the file system allows";
    return {};
}

// Shows package bytes in a message: controls as \xNN.
std::string Printable(std::string_view bytes) {
    // Shows at most 120 bytes, followed by "..." when cut. Controls become \xNN with uppercase
    // hex, so a line feed shows as \x0A. Bytes from 0x80 up are shown as their Windows-1252
    // character, or as '?' where there is none.
    std::string out;
    const bool cut = bytes.size() > 120;
    if (cut)
        bytes = bytes.substr(0, 120);
    for (char c : bytes) {
        unsigned char u = static_cast<unsigned char>(c);
        if (u < 0x20 || u == 0x7F) {
            static const char kHex[] = "0123456789ABCDEF";
            out += "\\x";
            out += kHex[u >> 4];
            out += kHex[u & 15];
        } else if (u >= 0x80) {
            std::string one;
            if (Windows1252ToUtf8(std::string_view(&c, 1), &one))
                out += one;
            else
                out += '?';
        } else {
            out += c;
        }
    }
    if (cut)
        out += "...";
    return out;
}

// The text after `tag` at `pos` up to the next line feed, with trailing
// carriage returns and line feeds removed; *next is past the line feed.
std::string_view LineAfter(std::string_view text, std::size_t pos, std::size_t* next) {
    // Stripping carriage returns lets packages with CRLF line ends parse like those with LF.
    // Without a line feed the line runs to the end of text and *next is text.size().
    std::size_t lf = text.find('\n', pos);
    std::string_view line =
        text.substr(pos, lf == std::string_view::npos ? std::string_view::npos : lf - pos);
    while (!line.empty() && (line.back() == '\r' || line.back() == '\n'))
        line.remove_suffix(1);
    *next = lf == std::string_view::npos ? text.size() : lf + 1;
    return line;
}

// What is at `name` in the folder `dirFd`: 0 nothing, 1 a regular file,
// 2 a folder, 3 something else (a link, a device...).
int Kind(int dirFd, const std::string& name) {
    struct stat st;
    if (fstatat(dirFd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0)
        return 0;
    if (S_ISREG(st.st_mode))
        return 1;
    if (S_ISDIR(st.st_mode))
        return 2;
    return 3;
}

// Makes a hidden name in the same folder as the target, so the later rename stays within one file
// system. Only the first 100 bytes of the name are used, which keeps the whole name under
// NAME_MAX. The pid and six characters drawn from 36 make clashes unlikely, and O_EXCL at the
// caller catches the rest.
std::string TempName(const std::string& name) {
    static std::mt19937 rng{std::random_device{}()};
    static const char kChars[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    std::string out =
        "." + name.substr(0, 100) + ".corvantis-tmp-" + std::to_string(getpid()) + "-";
    for (int i = 0; i < 6; ++i)
        out += kChars[rng() % 36];
    return out;
}

}  // namespace

// Reads a whole package file of at most kMaxPackageBytes into *text. On failure it returns false
// with *text empty and, when error is not null, sets error to the path and a reason.
bool ReadPackage(const std::string& path, std::string* text, std::string* error) {
    text->clear();
    int fd;
    struct stat st;
    auto fail = [&](const std::string& why) {
        if (error)
            *error = path + ": " + why;
        return false;
    };
    switch (platform::OpenRegularFile(path, &fd, &st)) {
        case platform::OpenStatus::kOpened:
            break;
        case platform::OpenStatus::kNotRegular:
            return fail("not a file");
        case platform::OpenStatus::kFailed:
            return fail(ErrnoText(errno));
    }
    // The size on disk is checked first, so a large file is refused without reading it.
    if (static_cast<unsigned long long>(st.st_size) > kMaxPackageBytes) {
        close(fd);
        return fail("larger than " + std::to_string(kMaxPackageBytes >> 20) +
                    " MB, which no package may be");
    }
    // Read at most one byte beyond the cap, in case the file grows.
    std::string buffer;
    // Reads in 64 KiB chunks and checks the cap after each one, so a file that grew after fstat is
    // refused once the bytes read pass the cap.
    char chunk[65536];
    for (;;) {
        ssize_t n = read(fd, chunk, sizeof chunk);
        if (n < 0) {
            // A read interrupted by a signal is retried.
            if (errno == EINTR)
                continue;
            int saved = errno;
            close(fd);
            return fail(ErrnoText(saved));
        }
        if (n == 0)
            break;
        buffer.append(chunk, static_cast<std::size_t>(n));
        if (buffer.size() > kMaxPackageBytes) {
            close(fd);
            return fail("larger than " + std::to_string(kMaxPackageBytes >> 20) +
                        " MB, which no package may be");
        }
    }
    close(fd);
    *text = std::move(buffer);
    return true;
}

// A package starts with the declaration prefix and holds both package tags; their order and
// nesting are not checked here.
bool IsPackage(std::string_view text) {
    return text.substr(0, kDeclStart.size()) == kDeclStart &&
           text.find(kPackageOpen, 1) != std::string_view::npos &&
           text.find(kPackageClose, 1) != std::string_view::npos;
}

// Checks the whole package before anything is written. A refusal clears every planned folder and
// file, so nothing is imported. A stop keeps the status kReady with the blocks planned before the
// fault, so ExecuteImport writes those and reports the stop. With an empty destination only the
// text is checked.
ImportPlan PlanImport(std::string_view text, const std::string& destination) {
    using S = ImportPlan::Status;
    ImportPlan plan;
    if (!IsPackage(text)) {
        plan.status = S::kNotPackage;
        return plan;
    }
    // The destination is opened once, and every existence check below walks from this descriptor.
    int rootFd =
        destination.empty() ? -1 : open(destination.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (rootFd < 0 && !destination.empty()) {
        plan.status = S::kNoDestination;
        plan.problem = destination + ": " + ErrnoText(errno);
        return plan;
    }
    // Both lambdas close rootFd themselves; a folder descriptor open at the time must be closed
    // before calling them.
    auto refuse = [&](S status, std::string problem) {
        plan.status = status;
        plan.problem = std::move(problem);
        plan.folders.clear();
        plan.existing.clear();
        plan.fileCount = 0;
        if (rootFd >= 0)
            close(rootFd);
        return plan;
    };
    auto stop = [&](ImportPlan::Stop why, std::string detail) {
        plan.stop = why;
        plan.stopDetail = std::move(detail);
        plan.status = S::kReady;
        if (rootFd >= 0)
            close(rootFd);
        return plan;
    };

    std::size_t pos = 0;
    for (;;) {
        std::size_t open = text.find(kFolderOpen, pos);
        if (open == std::string_view::npos)
            break;
        std::size_t after;
        std::string_view raw = LineAfter(text, open + kFolderOpen.size(), &after);
        if (raw.empty())
            return refuse(S::kEmptyFolder, "a folder block with an empty path");
        // '/' is refused because only backslashes separate components in a package path.
        if (raw.find('/') != std::string_view::npos)
            return refuse(S::kUnsafeName,
                          "the folder path \"" + Printable(raw) + "\" holds a \"/\"");
        PlannedFolder folder;
        std::size_t start = 0;
        for (;;) {
            // Splits on backslashes, so "Top\Sub" gives "Top" and "Sub". A leading, trailing or
            // doubled backslash yields an empty part, which CheckComponent refuses.
            std::size_t bs = raw.find('\\', start);
            std::string_view part = raw.substr(
                start, bs == std::string_view::npos ? std::string_view::npos : bs - start);
            std::string name;
            if (!Windows1252ToUtf8(part, &name))
                return refuse(S::kUnsafeName, "the folder path \"" + Printable(raw) +
                                                  "\" holds a byte that is no character");
            std::string why = CheckComponent(name);
            if (!why.empty())
                return refuse(S::kUnsafeName,
                              "the folder path \"" + Printable(raw) + "\" holds " + why);
            folder.components.push_back(std::move(name));
            if (bs == std::string_view::npos)
                break;
            start = bs + 1;
        }
        // display joins the components with '/' for messages and for the disk paths built below.
        for (const std::string& c : folder.components) {
            if (!folder.display.empty())
                folder.display += '/';
            folder.display += c;
        }
        // Leaves room for the destination, the folder, a separator, a file name of NAME_MAX bytes
        // and two more bytes. With Linux's PATH_MAX of 4096 and NAME_MAX of 255, destination plus
        // folder may take up to 3838 bytes.
        if (destination.size() + folder.display.size() + 1 + NAME_MAX + 2 > PATH_MAX)
            return refuse(S::kUnsafeName, "the folder path \"" + Printable(raw) + "\" is too long");

        // Only <File> blocks before this </Folder> belong to the folder; a missing </Folder> stops
        // the import after the folders already planned.
        std::size_t close_ = text.find(kFolderClose, after);
        if (close_ == std::string_view::npos)
            return stop(ImportPlan::Stop::kFolderNotClosed,
                        "the folder block \"" + folder.display + "\" is not closed");

        // What is there already: every component must be a folder (not a
        // link) or missing.
        int dirFd = -1;
        // Walks the existing path on a duplicate, so rootFd stays open for the next folder. Once a
        // component is missing, everything below it is missing too, so dirFd stays -1 and no file
        // needs checking.
        if (rootFd >= 0) {
            int fd = fcntl(rootFd, F_DUPFD_CLOEXEC, 0);
            std::string shown = destination;
            for (const std::string& c : folder.components) {
                shown = platform::JoinPath(shown, c);
                int kind = Kind(fd, c);
                if (kind == 0) {
                    close(fd);
                    fd = -1;
                    break;
                }
                if (kind != 2) {
                    close(fd);
                    return refuse(S::kInTheWay,
                                  shown + (kind == 1 ? " is a file, not a folder"
                                                     : " is a link or special file, not a folder"));
                }
                // Opens the next component without following links, after Kind has shown it is a
                // folder.
                int next = openat(fd, c.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
                close(fd);
                fd = next;
                if (fd < 0)
                    return refuse(S::kInTheWay, shown + ": " + ErrnoText(errno));
            }
            dirFd = fd;
        }

        std::size_t filePos = after;
        bool stopped = false;
        for (;;) {
            std::size_t fileOpen = text.find(kFileOpen, filePos);
            if (fileOpen == std::string_view::npos || fileOpen > close_)
                break;
            std::size_t nameEnd;
            std::string_view rawName = LineAfter(text, fileOpen + kFileOpen.size(), &nameEnd);
            // An empty name refuses the whole package. dirFd is closed here because refuse closes
            // only rootFd.
            if (rawName.empty()) {
                if (dirFd >= 0)
                    ::close(dirFd);
                return refuse(S::kEmptyName,
                              "a file block with an empty name in \"" + folder.display + "\"");
            }
            std::string name;
            std::string why;
            // Both separators are refused before conversion, so a file name is always a single
            // component.
            if (rawName.find('/') != std::string_view::npos ||
                rawName.find('\\') != std::string_view::npos)
                why = "a \"/\" or \"\\\" in a file name";
            else if (!Windows1252ToUtf8(rawName, &name))
                why = "a byte that is no character";
            else
                why = CheckComponent(name);
            if (!why.empty()) {
                if (dirFd >= 0)
                    ::close(dirFd);
                return refuse(S::kUnsafeName, "the file name \"" + Printable(rawName) + "\" in \"" +
                                                  folder.display + "\" holds " + why);
            }
            std::size_t header = text.find(kHeaderOpen, nameEnd);
            std::size_t firstClose = text.find(kFileClose, nameEnd);
            if (firstClose != std::string_view::npos) {
                // A block whose "</File>" comes before the next "<Header>" is
                // empty and skipped; so is one with nothing but white space
                // when no "<Header>" follows at all.
                std::string_view body = text.substr(nameEnd, firstClose - nameEnd);
                bool blank = std::all_of(body.begin(), body.end(), IsSpace);
                if (header != std::string_view::npos ? firstClose < header : blank) {
                    filePos = firstClose + kFileClose.size();
                    continue;
                }
            }
            // A block that is not blank and has no <Header> left in the text stops the import; the
            // blocks planned before it are still written.
            if (header == std::string_view::npos) {
                plan.stop = ImportPlan::Stop::kNoHeader;
                plan.stopDetail =
                    "the file block \"" + folder.display + "/" + name + "\" has no <Header>";
                stopped = true;
                break;
            }
            // The file's content runs from its <Header> to the first </File> after it, and
            // ExecuteImport later slices `text` at these offsets.
            std::size_t end = text.find(kFileClose, header);
            if (end == std::string_view::npos) {
                plan.stop = ImportPlan::Stop::kFileNotClosed;
                plan.stopDetail =
                    "the file block \"" + folder.display + "/" + name + "\" is not closed";
                stopped = true;
                break;
            }
            // An existing regular file is listed so the caller can ask before overwriting; a
            // folder, link or special file with that name refuses the package.
            if (dirFd >= 0) {
                int kind = Kind(dirFd, name);
                std::string full =
                    platform::JoinPath(platform::JoinPath(destination, folder.display), name);
                if (kind == 1) {
                    plan.existing.push_back(full);
                } else if (kind != 0) {
                    ::close(dirFd);
                    return refuse(S::kInTheWay, full + " is a folder, link or special file");
                }
            }
            folder.files.push_back({name, header, end});
            ++plan.fileCount;
            filePos = end + kFileClose.size();
        }
        if (dirFd >= 0)
            ::close(dirFd);
        plan.folders.push_back(std::move(folder));
        // The folder is added before a stop so that its files planned before the fault are still
        // imported.
        if (stopped)
            return stop(plan.stop, plan.stopDetail);
        // The next <Folder> is searched after this folder's </Folder>, so a <Folder> tag inside a
        // folder block is not read as a new folder.
        pos = close_ + kFolderClose.size();
    }
    if (rootFd >= 0)
        close(rootFd);
    plan.status = S::kReady;
    return plan;
}

std::string OverwriteMessage(const std::string& packagePath,
                             const std::vector<std::string>& existing,
                             const std::string& libraryRoot) {
    std::string root = libraryRoot;
    while (root.size() > 1 && root.back() == '/')
        root.pop_back();
    std::string text = "Importing the file: " + packagePath + "\n\n" +
                       "The following templates will be overwritten:\n";
    std::size_t shown = std::min<std::size_t>(existing.size(), 20);
    for (std::size_t i = 0; i < shown; ++i) {
        // Only the first 20 paths are listed. A path inside the trimmed root is shown from the '/'
        // after the root: with root "/lib/" the path "/lib/a/x.xml" shows as "/a/x.xml". The '/'
        // check keeps "/library2/x" from being shortened under "/library".
        const std::string& path = existing[i];
        // Inside the library the path is shown from its root on.
        if (!root.empty() && path.size() > root.size() && path.compare(0, root.size(), root) == 0 &&
            path[root.size()] == '/')
            text += path.substr(root.size());
        else
            text += path;
        text += '\n';
    }
    if (existing.size() >= 20)
        text += "...";
    return text;
}

// Carries out a plan from PlanImport. `text` must be the same text that was planned, since each
// file is found by its offsets into it. A plan that is not kReady yields a default result with
// nothing written. Files already written stay on disk when a later step fails or the user cancels.
ImportResult ExecuteImport(const ImportPlan& plan, std::string_view text,
                           const std::string& destination, const ImportOptions& options,
                           const Progress& progress) {
    using S = ImportResult::Status;
    ImportResult result;
    if (plan.status != ImportPlan::Status::kReady)
        return result;
    int rootFd = open(destination.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (rootFd < 0) {
        result.status = S::kWriteFailed;
        result.failedPath = destination;
        result.error = errno;
        return result;
    }
    auto fail = [&](const std::string& path, int error) {
        result.status = S::kWriteFailed;
        result.failedPath = path;
        result.error = error;
        return result;
    };
    std::size_t done = 0;
    for (const PlannedFolder& folder : plan.folders) {
        // Make the missing folders and open them, one component at a time
        // from the destination, so the cost grows with the path's length.
        std::string shown = destination;
        // Folders are made and opened again from the destination instead of relying on the
        // planning checks, since the tree may have changed in between; OpenChild refuses a link
        // put in place of a folder.
        int dirFd = fcntl(rootFd, F_DUPFD_CLOEXEC, 0);
        for (const std::string& component : folder.components) {
            shown = platform::JoinPath(shown, component);
            // EEXIST is accepted, so an existing folder is reused; if something else holds the
            // name, OpenChild fails on it.
            if (mkdirat(dirFd, component.c_str(), 0777) != 0 && errno != EEXIST) {
                int e = errno;
                close(dirFd);
                close(rootFd);
                return fail(shown, e);
            }
            int next = OpenChild(dirFd, component);
            // errno is saved before close, which may change it.
            int e = errno;
            close(dirFd);
            dirFd = next;
            if (dirFd < 0) {
                close(rootFd);
                return fail(shown, e);
            }
        }
        for (const PlannedFile& file : folder.files) {
            if (progress && !progress(done, plan.fileCount)) {
                close(dirFd);
                close(rootFd);
                result.status = S::kCancelled;
                return result;
            }
            ++done;
            std::string target = platform::JoinPath(shown, file.name);
            struct stat old;
            // Checked again here instead of relying on plan.existing, since the plan may be stale.
            bool exists = fstatat(dirFd, file.name.c_str(), &old, AT_SYMLINK_NOFOLLOW) == 0;
            // With keepExisting, any existing entry, regular file or not, is counted as kept and
            // left alone.
            if (exists && options.keepExisting) {
                ++result.kept;
                continue;
            }
            if (exists && !S_ISREG(old.st_mode)) {
                close(dirFd);
                close(rootFd);
                return fail(target, S_ISDIR(old.st_mode) ? EISDIR : EEXIST);
            }
            std::string body = FromPackageText(text.substr(file.begin, file.end - file.begin));
            // Writing goes to a new temporary file in the same folder, opened with O_EXCL and
            // O_NOFOLLOW so that no existing entry or link is reused; the target changes only at
            // the rename.
            std::string temp = TempName(file.name);
            int fd = openat(dirFd, temp.c_str(),
                            O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
            if (fd < 0) {
                int e = errno;
                close(dirFd);
                close(rootFd);
                return fail(target, e);
            }
            bool ok = platform::WriteAll(fd, body);
            int e = errno;
            // A replaced file keeps its permission bits; a new file gets 0666 less the umask.
            if (ok && exists)
                fchmod(fd, old.st_mode & 07777);
            // With options.sync the data is flushed to disk before the rename makes the file
            // visible under its name.
            if (ok && options.sync && fsync(fd) != 0) {
                ok = false;
                e = errno;
            }
            // close can report a delayed write error; it counts only if nothing failed before, so
            // the first error is kept.
            if (close(fd) != 0 && ok) {
                ok = false;
                e = errno;
            }
            // renameat replaces the target in one step, so readers see either the old file or the
            // new one.
            if (ok && renameat(dirFd, temp.c_str(), dirFd, file.name.c_str()) != 0) {
                ok = false;
                e = errno;
            }
            if (!ok) {
                // On any failure the temporary file is removed, and the error is reported for the
                // target path.
                unlinkat(dirFd, temp.c_str(), 0);
                close(dirFd);
                close(rootFd);
                return fail(target, e);
            }
            ++result.written;
        }
        close(dirFd);
    }
    close(rootFd);
    if (progress)
        progress(plan.fileCount, plan.fileCount);
    // A plan that stopped early ends as kStopped once its planned files are written, so the
    // message can name the stop.
    result.status = plan.stop == ImportPlan::Stop::kNone ? S::kDone : S::kStopped;
    return result;
}

// Returns an empty string for kReady; every refusal status shares the default message carrying
// plan.problem.
std::string DescribePlan(const ImportPlan& plan, const std::string& packagePath) {
    using S = ImportPlan::Status;
    switch (plan.status) {
        case S::kReady:
            return {};
        case S::kNotPackage:
            return packagePath + " is not a template package; nothing was imported.";
        case S::kNoDestination:
            return "The destination cannot be opened (" + plan.problem + "); nothing was imported.";
        default:
            return "The package " + packagePath +
                   " was refused, so nothing was imported: " + plan.problem + ".";
    }
}

// For a complete import the message is empty unless some files were kept or the package held no
// template, and kept is checked first. kStopped, kWriteFailed and kCancelled all give the number
// written before the end, since those writes are not undone.
std::string DescribeImport(const ImportPlan& plan, const ImportResult& result,
                           const std::string& packagePath) {
    using S = ImportResult::Status;
    std::string count = std::to_string(result.written) +
                        (result.written == 1 ? " template was" : " templates were") + " imported";
    switch (result.status) {
        case S::kDone:
            if (result.kept)
                return count + "; " + std::to_string(result.kept) +
                       (result.kept == 1 ? " existing template was" : " existing templates were") +
                       " left as they were.";
            if (plan.fileCount == 0)
                return "The package " + packagePath + " holds no template.";
            return {};
        case S::kRefused:
            return DescribePlan(plan, packagePath);
        case S::kStopped:
            return "The import stopped early: " + plan.stopDetail + ". " + count +
                   " before that and stay imported.";
        case S::kWriteFailed:
            return "The import stopped early: " + result.failedPath +
                   " cannot be written: " + ErrnoText(result.error) + ". " + count +
                   " before that and stay imported.";
        case S::kCancelled:
            return "The import was cancelled. " + count + " before that and stay imported.";
    }
    return {};
}

// Sets the process-wide choice for OpenChild: false forces the openat fallback, and true makes the
// next call try openat2 again.
void UseOpenat2(bool use) {
    gUseOpenat2 = use;
}

}  // namespace tpf
