/*
 * Expands the '%' format codes of a text area's content in one left-to-right pass and copies every
 * other character unchanged. The linked image's file name is worked out once before the loop, and
 * the page values come from the caller.
 */
#include "engine/text_interpreter.h"

#include "engine/layout_document.h"

namespace {

// The file name of a path without its folder.
std::string BaseName(const std::string& path) {
    const std::size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string WithoutExtension(const std::string& name) {
    const std::size_t dot = name.find_last_of('.');
    // A dot at position 0 marks a hidden name, not an extension, so ".notes" stays whole;
    // "photo.tar.gz" becomes "photo.tar".
    return dot == std::string::npos || dot == 0 ? name : name.substr(0, dot);
}

}  // namespace

void CTextInterpreter::InterpretSpecials(const CImageInstance* linkedImage, const std::string& text,
                                         std::string* result, int pageNumber, int pageCount) {
    if (result == nullptr)
        return;
    std::string out;
    out.reserve(text.size());
    const std::string file =
        linkedImage != nullptr ? BaseName(linkedImage->signature.GetFile()) : std::string();
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        // A '%' with nothing after it has no code to read, so it is copied as a plain character.
        if (c != '%' || i + 1 >= text.size()) {
            out += c;
            continue;
        }
        const char code = text[i + 1];
        switch (code) {
            case '%':
                out += '%';
                break;
            case 'f':
                out += WithoutExtension(file);
                break;
            case 'e':
                out += file;
                break;
            // A linked area writes "%p" and "%n" back exactly as typed, so no number goes in.
            case 'p':
                if (linkedImage == nullptr)
                    out += std::to_string(pageNumber);
                else
                    out += "%p";
                break;
            case 'n':
                if (linkedImage == nullptr)
                    out += std::to_string(pageCount);
                else
                    out += "%n";
                break;
            // An unknown code keeps both of its characters, so "%x" stays "%x".
            default:
                out += c;
                out += code;
                break;
        }
        // Skips the code character so it is not read again as text: "50%%x" gives "50%x", because
        // the second '%' is used up here and 'x' is then copied.
        ++i;
    }
    *result = std::move(out);
}
