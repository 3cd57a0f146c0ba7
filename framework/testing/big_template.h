// Test and benchmark support: the text of a Letter template with any number
// of areas, laid out as the page style and the area tools write them. Half
// the areas are text areas (with content when asked), half image areas; every
// tenth group is a ring of an image and two texts, the others hold one area.
// Header-only; the text is the same for the same arguments.
#pragma once

#include <cstdio>
#include <string>

namespace bigtemplate {

inline void AppendLength(std::string& out, const char* id, double inches) {
    char line[96];
    std::snprintf(line, sizeof line, "\t\t\t\t\t<String id=\"%s\">%.6fIN</String>\n", id, inches);
    out += line;
}

inline void AppendArea(std::string& out, int n, bool image, bool textContent) {
    out += "\t\t\t<Tool>\n\t\t\t\t<Name>";
    out += image ? "Image" : "Text";
    out += "</Name>\n\t\t\t\t<Properties>\n";
    AppendLength(out, "XPos", (n * 37 % 700) / 100.0);
    AppendLength(out, "YPos", (n * 53 % 950) / 100.0);
    AppendLength(out, "Width", 1.0 + (n % 5) / 10.0);
    AppendLength(out, "Height", 0.5 + (n % 3) / 10.0);
    out += "\t\t\t\t</Properties>\n";
    if (!image && textContent) {
        out += "\t\t\t\t<Content>\n\t\t\t\t\t<String id=\"Text\">Caption ";
        out += std::to_string(n);
        out +=
            "\\p\\Fish &amp; chips, caf\xE9</String>\n"
            "\t\t\t\t\t<String id=\"Facename\">DejaVu Sans</String>\n"
            "\t\t\t\t\t<Bool id=\"UseTextData\">TRUE</Bool>\n"
            "\t\t\t\t\t<Int id=\"Rotate\">0</Int>\n"
            "\t\t\t\t\t<Int id=\"Fontsize\">";
        out += std::to_string(8 + n % 20);
        out +=
            "</Int>\n"
            "\t\t\t\t\t<Int id=\"Weight\">400</Int>\n"
            "\t\t\t\t\t<Bool id=\"Italic\">FALSE</Bool>\n"
            "\t\t\t\t\t<Bool id=\"Bold\">FALSE</Bool>\n"
            "\t\t\t\t\t<Bool id=\"Underline\">FALSE</Bool>\n"
            "\t\t\t\t\t<Bool id=\"Strikeout\">FALSE</Bool>\n"
            "\t\t\t\t\t<Bool id=\"UseBGColor\">TRUE</Bool>\n"
            "\t\t\t\t\t<Int id=\"TextColor\">0</Int>\n"
            "\t\t\t\t\t<Int id=\"BGColor\">16777215</Int>\n"
            "\t\t\t\t\t<Int id=\"Justify\">";
        out += std::to_string(n % 3);
        out += "</Int>\n\t\t\t\t</Content>\n";
    }
    out += "\t\t\t</Tool>\n";
}

// A Letter template (ISO-8859-1) with `areas` areas; with `textOnly` all of
// them are text areas, in groups of one.
inline std::string LetterTemplate(int areas, bool textContent, bool textOnly = false) {
    std::string out =
        "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n<Template>\n"
        "\t<Version>1.5</Version>\n\t<Page>\n\t\t<Name>Letter</Name>\n\t\t<Properties>\n"
        "\t\t\t<String id=\"Author\"></String>\n"
        "\t\t\t<String id=\"Width\">8.500000IN</String>\n"
        "\t\t\t<String id=\"Height\">11.000000IN</String>\n"
        "\t\t\t<String id=\"Orientation\">Portrait</String>\n"
        "\t\t\t<Bool id=\"AutoRotate\">FALSE</Bool>\n"
        "\t\t\t<Bool id=\"AutoFill\">FALSE</Bool>\n"
        "\t\t\t<Bool id=\"UseBGColor\">FALSE</Bool>\n"
        "\t\t\t<Int id=\"Color\">16777215</Int>\n"
        "\t\t</Properties>\n\t\t<Content></Content>\n\t</Page>\n\t<ToolList>\n";
    out.reserve(static_cast<std::size_t>(areas) * (textContent ? 700 : 400));
    int n = 0;
    for (int group = 0; n < areas; ++group) {
        out += "\t\t<Group>\n";
        if (textOnly) {
            AppendArea(out, n++, false, textContent);
        } else if (group % 10 == 9 && areas - n >= 3) {
            AppendArea(out, n++, true, textContent);
            AppendArea(out, n++, false, textContent);
            AppendArea(out, n++, false, textContent);
        } else {
            AppendArea(out, n, n % 2 == 0, textContent);
            ++n;
        }
        out += "\t\t</Group>\n";
    }
    out += "\t</ToolList>\n</Template>\n";
    return out;
}

}  // namespace bigtemplate
