// Templates on the clipboard and in drags: the files' paths as bytes (so
// that names which are not UTF-8 survive), a mark for a cut, and the usual
// file URL list for other programs.
#pragma once

#include <string>
#include <vector>

class QMimeData;

inline constexpr const char* kTemplatePathsMime = "application/x-corvantis-template-paths";
inline constexpr const char* kTemplatesCutMime = "application/x-corvantis-cut";

// New mime data holding `paths`; `cut` marks them as cut (to be moved).
QMimeData* MakeTemplatesMimeData(const std::vector<std::string>& paths, bool cut);
// The template files of `data` (ours, else local file URLs ending in .xml
// in any case); `cut` (may be null) whether they were cut.
std::vector<std::string> TemplatePathsOf(const QMimeData* data, bool* cut);
