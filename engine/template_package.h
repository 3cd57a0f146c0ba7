// Template packages (.tpf): a folder of template files, optionally with all
// its sub-folders, carried as one single-byte text file. The package is
// built and taken apart by plain text search on a fixed layout (see
// docs/template-packages.md); the templates themselves are never parsed.
//
// Export reads a folder tree and writes a package; import reads a package
// (which may come from anybody) and writes templates beneath a destination
// folder. Import is safe by construction: every folder and file name of the
// package is checked before anything is written, and every write happens
// beneath the destination without following symbolic links.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace tpf {

// The largest package read or written: 256 MiB. Export refuses to write a
// package larger than this, so it never writes one import would refuse.
inline constexpr std::size_t kMaxPackageBytes = std::size_t{256} << 20;

// The first line of every package (without its line feed) and the last one.
inline constexpr std::string_view kHead =
    "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\t<TemplatePackageFile>\n";
inline constexpr std::string_view kTail = "\t</TemplatePackageFile>";

// Called now and then with how much of the work is done (templates read or
// written) and how much there is in all; returning false cancels.
using Progress = std::function<bool(std::size_t done, std::size_t total)>;

// ---- the text of one template ---------------------------------------------

// Whether a template file's text goes into a package: it begins exactly with
// `<?xml version="1.0"` and contains `</Template>`.
bool Qualifies(std::string_view text);
// A qualifying template's text as a package carries it: every copy of its
// declaration "<D>" becomes "<Header>D</Header>", and everything after the
// first "</Template>" is dropped.
std::string ToPackageText(std::string_view text);
// The reverse, for a file block's content (which begins with "<Header>"):
// every "<Header>" becomes "<", every "</Header>" ">", and white space at
// the end is removed.
std::string FromPackageText(std::string_view content);

// ---- names -------------------------------------------------------------------

// A file or folder name (UTF-8) as the Latin-1 bytes a package holds. False
// when the name cannot be carried: it is not UTF-8, or holds a line feed, a
// carriage return, a backslash, a control character (C0, DEL or C1) or a
// character outside Latin-1, or the text of a package tag.
bool NameToLatin1(std::string_view utf8, std::string* latin1);
// Package bytes, read as Windows-1252, as UTF-8. False when a byte has no
// character there (0x81, 0x8D, 0x8F, 0x90, 0x9D).
bool Windows1252ToUtf8(std::string_view bytes, std::string* utf8);

// ---- export --------------------------------------------------------------------

struct LeftOut {
    std::string path;  // the file or folder left out
    std::string why;
};

struct ExportResult {
    enum class Status {
        kWritten,           // the package was written
        kBuilt,             // BuildPackage: the text is ready
        kNothingToExport,   // no folder held a qualifying template
        kFolderUnreadable,  // the chosen folder cannot be read
        kTooLarge,          // the package would exceed kMaxPackageBytes
        kNoPackagePath,     // the package path is empty
        kCannotCreate,      // a folder on the package path or the file itself
        kCancelled,
    };
    Status status = Status::kNothingToExport;
    std::size_t folders = 0;    // folder blocks in the package
    std::size_t templates = 0;  // file blocks in the package
    // Templates and folders whose names a package cannot carry (a left-out
    // folder takes its sub-folders with it).
    std::vector<LeftOut> leftOut;
    std::string failedPath;  // kCannotCreate, kFolderUnreadable
    int error = 0;           // errno of kCannotCreate
};

// Builds the package of `folder` (with its sub-folders when `subFolders`)
// into *package. Folders are taken depth first, each before its own
// sub-folders; file and folder names are sorted by byte value, so the same
// tree always gives the same package; symbolic links to folders are not
// followed (links to files are). Only "*.xml" files (any case) that qualify
// are taken; others are left out without notice.
ExportResult BuildPackage(const std::string& folder, bool subFolders, std::string* package,
                          const Progress& progress = {});
// BuildPackage, then writes the package to `packagePath` (creating the
// folders on the way, replacing an existing file through a temporary).
// Nothing is written unless the result is kWritten.
ExportResult ExportTemplates(const std::string& folder, bool subFolders,
                             const std::string& packagePath, const Progress& progress = {});
// What to tell the user about an export (several lines; empty never).
std::string DescribeExport(const ExportResult& result, const std::string& folder,
                           const std::string& packagePath);

// ---- import --------------------------------------------------------------------

// Reads a whole package file, refusing one larger than kMaxPackageBytes.
// On failure *error (may be null) says why, naming the path.
bool ReadPackage(const std::string& path, std::string* text, std::string* error);

// Whether text is a package: it begins with `<?xml version="1.0"` and holds
// "<TemplatePackageFile>" and "</TemplatePackageFile>" after its first byte.
bool IsPackage(std::string_view text);

struct PlannedFile {
    std::string name;       // UTF-8
    std::size_t begin = 0;  // content in the package text: [begin, end)
    std::size_t end = 0;
};

struct PlannedFolder {
    std::vector<std::string> components;  // UTF-8, below the destination
    std::string display;                  // the components joined by '/'
    std::vector<PlannedFile> files;       // empty file blocks are not here
};

struct ImportPlan {
    enum class Status {
        kReady,          // the plan may be carried out
        kNotPackage,     // the text is not a package
        kEmptyFolder,    // a folder block's path is empty
        kEmptyName,      // a file block's name is empty
        kUnsafeName,     // a path or name that would leave its folder or is not a name
        kInTheWay,       // something at a target that is not a folder / file, or a link
        kNoDestination,  // the destination cannot be opened as a folder
    };
    Status status = Status::kNotPackage;
    std::string problem;  // what was refused, for the user

    // Why the unpacking stops early after the planned folders and files
    // (kNone: it reads to the end). The planned work is what comes before.
    enum class Stop { kNone, kNoHeader, kFileNotClosed, kFolderNotClosed };
    Stop stop = Stop::kNone;
    std::string stopDetail;

    std::vector<PlannedFolder> folders;
    std::size_t fileCount = 0;
    // Full paths (destination + '/' + ...) of targets that exist already,
    // in package order.
    std::vector<std::string> existing;
};

// Walks the package as the unpacking will, without writing: every folder
// path and file name is checked (a single bad one refuses the whole
// package), and the targets that exist already beneath `destination` are
// listed. An empty destination only reads the package (nothing is looked
// up on disk).
ImportPlan PlanImport(std::string_view text, const std::string& destination);

// The overwrite question: the package path, then the first 20 existing
// targets (shown from the library root on when they lie inside it), then
// "..." when there were 20 or more.
std::string OverwriteMessage(const std::string& packagePath,
                             const std::vector<std::string>& existing,
                             const std::string& libraryRoot);

struct ImportOptions {
    // Leave targets that exist as they are (else they are replaced).
    bool keepExisting = false;
    // Flush each template to disk before it replaces its target.
    bool sync = true;
};

struct ImportResult {
    enum class Status {
        kDone,         // every planned template was written (or kept)
        kRefused,      // the plan was not ready: nothing was written
        kStopped,      // the package ended early (plan.stop): what came before was written
        kWriteFailed,  // a folder or file could not be made: what came before was written
        kCancelled,    // what came before was written
    };
    Status status = Status::kRefused;
    std::size_t written = 0;
    std::size_t kept = 0;    // existing targets left alone (keepExisting)
    std::string failedPath;  // kWriteFailed
    int error = 0;           // errno of kWriteFailed
};

// Carries out a ready plan beneath `destination`. Folders are made and
// opened one component at a time beneath the destination without following
// symbolic links; each template is written to a temporary beside its target
// and renamed over it.
ImportResult ExecuteImport(const ImportPlan& plan, std::string_view text,
                           const std::string& destination, const ImportOptions& options = {},
                           const Progress& progress = {});

// What to tell the user after an import (or a refusal); empty when all
// went well and there is nothing to say.
std::string DescribeImport(const ImportPlan& plan, const ImportResult& result,
                           const std::string& packagePath);
// The plan's refusal in words (empty when ready).
std::string DescribePlan(const ImportPlan& plan, const std::string& packagePath);

// For tests: whether folders are opened with openat2 (when the kernel has
// it) or one component at a time with O_NOFOLLOW, as on older kernels.
void UseOpenat2(bool use);

}  // namespace tpf
