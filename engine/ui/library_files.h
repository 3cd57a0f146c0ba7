// File operations of the template library panes, on byte paths (names that
// are not valid UTF-8 are kept as they are): new folders, renaming, copying
// and moving templates between folders with the name-clash answer the user
// gave, and the unique names "name (2).xml", "New Folder (2)"... Every
// failure comes back as a sentence for the user.
#pragma once

#include <string>
#include <vector>

namespace library_files {

// What to do when a template of the same name is already in the target folder.
enum class ClashAnswer { kReplace, kKeepBoth, kCancel };

// `name` if nothing of that name is in `folder`, else the first free of
// "stem (2).ext", "stem (3).ext"... (for a name without extension
// "name (2)"...). The extension is the text after the last dot, unless the
// dot is the first character.
std::string UniqueName(const std::string& folder, const std::string& name);

// Checks a new name for a file or folder: not empty, not "." or "..", no
// "/" and no NUL. Empty when fine, else the reason.
std::string CheckNewName(const std::string& name);

// Renames `path` to `newName` in the same folder, never over an existing
// file or folder. On success `*newPath` is the new path.
bool RenameEntry(const std::string& path, const std::string& newName, std::string* newPath,
                 std::string* error);

// Makes "New Folder" (or the first free "New Folder (n)") in `parent`;
// returns its path, or empty with `error` set.
std::string MakeNewFolder(const std::string& parent, std::string* error);

// Asks the user what to do about a clash (name, target folder).
using ClashPrompt = ClashAnswer (*)(void* context, const std::string& name,
                                    const std::string& folder);

struct TransferResult {
    int done = 0;                     // files copied or moved
    bool cancelled = false;           // the user cancelled at a clash
    std::vector<std::string> errors;  // one sentence per failed file
};

// Copies (move false) or moves (move true) each regular file of `sources`
// into `folder`. A name already there is never overwritten silently: the
// prompt decides (replace, keep both under a unique name, or cancel the
// rest). Moving a file into the folder it is in does nothing. A replaced
// file is swapped in whole (written beside it and renamed over it).
TransferResult TransferFiles(const std::vector<std::string>& sources, const std::string& folder,
                             bool move, ClashPrompt prompt, void* context);

// The file name of a path (after its last "/").
std::string BaseName(const std::string& path);
// The folder of a path (before its last "/"; "/" for a file at the top).
std::string FolderOf(const std::string& path);

}  // namespace library_files
