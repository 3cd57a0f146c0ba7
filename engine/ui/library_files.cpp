/*
 * File operations for the template library built on POSIX calls: checking names, finding a free
 * name, renaming without overwriting, making folders, and copying or moving files into a folder.
 * TransferFiles drives the rest: it checks each source, settles name clashes through the caller's
 * prompt, and turns a move across file systems into a copy followed by removing the original.
 * Failures come back as readable messages, and errno carries the cause between helpers.
 */
#include "engine/ui/library_files.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/files.h"

namespace library_files {

namespace {

// lstat does not follow links, so a link whose target is missing still counts as something in the
// way.
bool Exists(const std::string& path) {
    struct stat st;
    return ::lstat(path.c_str(), &st) == 0;
}

std::string Quoted(const std::string& s) {
    return "\"" + s + "\"";
}

// Renames without replacing anything at `to`; errno EEXIST when something is there.
bool RenameNoReplace(const std::string& from, const std::string& to) {
    // RENAME_NOREPLACE makes the check and the rename a single step, so nothing created in between
    // is overwritten.
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0)
        return true;
    // EINVAL or ENOSYS mean the flag or the call is not supported; any other error is real.
    if (errno != EINVAL && errno != ENOSYS)
        return false;
    // A file system without the flag: check, then rename.
    if (Exists(to)) {
        errno = EEXIST;
        return false;
    }
    return ::rename(from.c_str(), to.c_str()) == 0;
}

// Copies the regular file `from` into a new file `to` (which must not
// exist). On failure nothing is left at `to` and errno says why.
bool CopyToNewFile(const std::string& from, const std::string& to) {
    int in = -1;
    struct stat st;
    switch (platform::OpenRegularFile(from, &in, &st)) {
        case platform::OpenStatus::kOpened:
            break;
        case platform::OpenStatus::kNotRegular:
            errno = EINVAL;
            return false;
        case platform::OpenStatus::kFailed:
            return false;
    }
    // O_EXCL fails when anything already exists at `to`. The mode keeps only read and write bits,
    // so 0755 becomes 0644 before the umask is applied.
    int out = ::open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, st.st_mode & 0666);
    if (out < 0) {
        int err = errno;
        ::close(in);
        errno = err;
        return false;
    }
    char buffer[65536];
    bool ok = true;
    for (;;) {
        ssize_t n = ::read(in, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            ok = false;
            break;
        }
        if (n == 0)
            break;
        if (!platform::WriteAll(out, std::string_view(buffer, static_cast<std::size_t>(n)))) {
            ok = false;
            break;
        }
    }
    // errno is saved because the later calls can overwrite it.
    int err = errno;
    // The data is flushed to disk before success is reported, because callers go on to rename over
    // a file or remove the source.
    if (ok && ::fsync(out) != 0) {
        ok = false;
        err = errno;
    }
    if (::close(out) != 0 && ok) {
        ok = false;
        err = errno;
    }
    ::close(in);
    // A partly written copy is removed, and the saved errno is restored.
    if (!ok) {
        ::unlink(to.c_str());
        errno = err;
    }
    return ok;
}

// Copies `from` over `to`: into a temporary beside it, renamed over it.
bool CopyReplacing(const std::string& from, const std::string& to) {
    // A hidden name beside the target: the base name is cut to 100 bytes to keep the name under
    // the 255-byte limit, then comes the process id, and the last two characters act as a counter
    // from 00 to 99.
    std::string temp = FolderOf(to) + "/." + BaseName(to).substr(0, 100) + ".corvantis-tmp-" +
                       std::to_string(::getpid()) + "-copy00";
    for (int i = 0; i < 100; ++i) {
        temp[temp.size() - 2] = static_cast<char>('0' + i / 10);
        temp[temp.size() - 1] = static_cast<char>('0' + i % 10);
        if (!Exists(temp))
            break;
    }
    if (!CopyToNewFile(from, temp))
        return false;
    // rename replaces the target in one step, so readers see either the old file or the new one.
    if (::rename(temp.c_str(), to.c_str()) != 0) {
        int err = errno;
        ::unlink(temp.c_str());
        errno = err;
        return false;
    }
    return true;
}

bool IsRegularFile(const std::string& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// The same device and inode mean the same file, even when reached through two names.
bool SameFile(const std::string& a, const std::string& b) {
    struct stat sa, sb;
    return ::stat(a.c_str(), &sa) == 0 && ::stat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev &&
           sa.st_ino == sb.st_ino;
}

}  // namespace

std::string BaseName(const std::string& path) {
    std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// "a" gives ".", "/a" gives "/", and "/x/a" gives "/x".
std::string FolderOf(const std::string& path) {
    std::size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

// Numbers the name before its extension: if "Plan.tpl" is taken, "Plan (2).tpl" and then "Plan
// (3).tpl" are tried. ".hidden" becomes ".hidden (2)".
std::string UniqueName(const std::string& folder, const std::string& name) {
    if (!Exists(platform::JoinPath(folder, name)))
        return name;
    std::size_t dot = name.rfind('.');
    std::string stem = dot == std::string::npos || dot == 0 ? name : name.substr(0, dot);
    std::string ext = dot == std::string::npos || dot == 0 ? "" : name.substr(dot);
    // Each candidate is one lookup; a folder holding n copies costs n lookups.
    for (unsigned n = 2;; ++n) {
        std::string candidate = stem + " (" + std::to_string(n) + ")" + ext;
        if (!Exists(platform::JoinPath(folder, candidate)))
            return candidate;
    }
}

// An empty result means the name is allowed.
std::string CheckNewName(const std::string& name) {
    if (name.empty())
        return "A name cannot be empty.";
    if (name == "." || name == "..")
        return "The names \".\" and \"..\" are reserved for folders themselves.";
    if (name.find('/') != std::string::npos)
        return "A name cannot contain \"/\".";
    if (name.find('\0') != std::string::npos)
        return "A name cannot contain a NUL character.";
    if (name.size() > 255)
        return "The name is longer than the 255 bytes a file name may have.";
    return {};
}

bool RenameEntry(const std::string& path, const std::string& newName, std::string* newPath,
                 std::string* error) {
    const std::string oldName = BaseName(path);
    if (std::string why = CheckNewName(newName); !why.empty()) {
        *error = "Cannot rename " + Quoted(oldName) + " to " + Quoted(newName) + ": " + why;
        return false;
    }
    const std::string target = platform::JoinPath(FolderOf(path), newName);
    // Checked after validation, so an invalid name still gets an error; an unchanged name succeeds
    // without a rename.
    if (newName == oldName) {
        *newPath = path;
        return true;
    }
    if (!RenameNoReplace(path, target)) {
        // ENOTEMPTY is what a folder renamed onto a non-empty folder gives.
        if (errno == EEXIST || errno == ENOTEMPTY) {
            *error = "Cannot rename " + Quoted(oldName) + " to " + Quoted(newName) +
                     ": something of that name is already in the folder.";
        } else {
            *error = "Cannot rename " + Quoted(oldName) + " to " + Quoted(newName) + ": " +
                     std::strerror(errno) + ".";
        }
        return false;
    }
    *newPath = target;
    return true;
}

std::string MakeNewFolder(const std::string& parent, std::string* error) {
    std::string name = UniqueName(parent, "New Folder");
    // If another process makes the same name between the check and mkdir, a fresh name is tried,
    // up to five times.
    for (int attempt = 0; attempt < 5; ++attempt) {
        std::string path = platform::JoinPath(parent, name);
        if (::mkdir(path.c_str(), 0777) == 0)
            return path;
        if (errno != EEXIST)
            break;
        name = UniqueName(parent, "New Folder");  // made meanwhile by someone else
    }
    *error = "Cannot make a new folder in " + Quoted(parent) + ": " + std::strerror(errno) + ".";
    return {};
}

TransferResult TransferFiles(const std::vector<std::string>& sources, const std::string& folder,
                             bool move, ClashPrompt prompt, void* context) {
    TransferResult result;
    const char* verb = move ? "move" : "copy";
    auto fail = [&](const std::string& source, const std::string& why) {
        result.errors.push_back("Cannot " + std::string(verb) + " " + Quoted(BaseName(source)) +
                                " to " + Quoted(folder) + ": " + why);
    };
    // When the folder is gone, every source gets its own message.
    if (!platform::IsDirectory(folder)) {
        for (const std::string& source : sources)
            fail(source, "the folder is not there any more.");
        return result;
    }
    for (const std::string& source : sources) {
        if (!IsRegularFile(source)) {
            fail(source,
                 Exists(source) ? "it is not a regular file." : "the file is not there any more.");
            continue;
        }
        std::string name = BaseName(source);
        std::string target = platform::JoinPath(folder, name);
        bool replace = false;
        if (Exists(target)) {
            // Moving a file onto itself leaves nothing to do, and it is not counted as done.
            if (SameFile(source, target) && move)
                continue;  // already where it should go
            // With no prompt, a clash counts as a cancel, and a cancel stops all remaining files.
            ClashAnswer answer = prompt ? prompt(context, name, folder) : ClashAnswer::kCancel;
            if (answer == ClashAnswer::kCancel) {
                result.cancelled = true;
                break;
            }
            if (answer == ClashAnswer::kReplace) {
                // Copying a file over itself with Replace leaves it as it is.
                if (SameFile(source, target))
                    continue;  // a file replacing itself stays as it is
                if (platform::IsDirectory(target)) {
                    fail(source, "a folder of that name is in the way.");
                    continue;
                }
                replace = true;
            } else {
                // Keeping both gives the new file a numbered free name.
                name = UniqueName(folder, name);
                target = platform::JoinPath(folder, name);
            }
        }
        bool ok;
        if (move) {
            // Replace uses a plain rename, which overwrites; otherwise the rename refuses to
            // overwrite.
            ok = replace ? ::rename(source.c_str(), target.c_str()) == 0
                         : RenameNoReplace(source, target);
            // EXDEV means the target is on another file system, where rename cannot work.
            if (!ok && errno == EXDEV) {
                // Another file system: copy, then remove the original.
                ok = replace ? CopyReplacing(source, target) : CopyToNewFile(source, target);
                // The copy arrived even though the original remains, so the file is counted and
                // also reported.
                if (ok && ::unlink(source.c_str()) != 0) {
                    fail(source, std::string("it was copied but the original could not be "
                                             "removed: ") +
                                     std::strerror(errno) + ".");
                    ++result.done;
                    continue;
                }
            }
        } else {
            ok = replace ? CopyReplacing(source, target) : CopyToNewFile(source, target);
        }
        if (!ok) {
            fail(source, std::string(std::strerror(errno)) + ".");
            continue;
        }
        ++result.done;
    }
    return result;
}

}  // namespace library_files
