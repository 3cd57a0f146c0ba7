// Small layout documents for the page decoder's tests: pages of a chosen
// paper, background and text areas, written into a temporary folder.
#pragma once

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace layouttest {

// One text tool and its content on a page. Position and size are in hundredths of a millimetre.
// bgColor is in the same byte order the tests' Pixel helper returns, since the tests compare the
// two directly. bgColor paints only when fill sets UseBGColor, and size is written out as
// Fontsize.
struct TextArea {
    int x, y, w, h;  // 1/100 mm
    std::string text;
    unsigned bgColor = 0xFFFFFF;
    bool fill = false;
    int size = 12;
};

// Builds one PageDefinition. areas[i] becomes the i-th Text tool in the ToolList and also a
// TextInstance whose Area is i, so tools and instances pair up by index. Width and height go in as
// given, unit suffix included. Text goes in as-is, so it must already be valid XML character data.
inline std::string PageXML(const char* paper, const char* width, const char* height,
                           unsigned background, const std::vector<TextArea>& areas) {
    std::string tools, instances;
    for (size_t i = 0; i < areas.size(); ++i) {
        const TextArea& a = areas[i];
        tools +=
            "<Group><Tool><Name>Text</Name><Properties>"
            "<String id=\"XPos\">" +
            std::to_string(a.x) +
            "RL</String>"
            "<String id=\"YPos\">" +
            std::to_string(a.y) +
            "RL</String>"
            "<String id=\"Width\">" +
            std::to_string(a.w) +
            "RL</String>"
            "<String id=\"Height\">" +
            std::to_string(a.h) +
            "RL</String>"
            "</Properties></Tool></Group>";
        instances += "<TextInstance><Int id=\"Area\">" + std::to_string(i) +
                     "</Int><Content><String id=\"Text\">" + a.text +
                     "</String><String id=\"Facename\">DejaVu Sans</String>"
                     "<Bool id=\"UseTextData\">TRUE</Bool><Int id=\"Fontsize\">" +
                     std::to_string(a.size) + "</Int><Bool id=\"UseBGColor\">" +
                     (a.fill ? "TRUE" : "FALSE") + "</Bool><Int id=\"BGColor\">" +
                     std::to_string(a.bgColor) + "</Int></Content></TextInstance>";
    }
    return std::string("\t<PageDefinition>\n<Template><Version>1.5</Version><Page><Name>") + paper +
           "</Name><Properties><String id=\"Width\">" + width + "</String><String id=\"Height\">" +
           height + "</String></Properties></Page><ToolList>" + tools +
           "</ToolList></Template><Background><Bool id=\"UseBGColor\">TRUE</Bool>"
           "<Int id=\"Color\">" +
           std::to_string(background) + "</Int></Background>" + instances +
           "\n\t</PageDefinition>\n";
}

inline std::string LetterPage(unsigned background, const std::vector<TextArea>& areas = {}) {
    return PageXML("Letter", "8.500000IN", "11.000000IN", background, areas);
}
inline std::string A4Page(unsigned background, const std::vector<TextArea>& areas = {}) {
    return PageXML("A4", "210.000000MM", "297.000000MM", background, areas);
}

// Wraps the pages in the root element after an XML declaration, keeping their order, so the
// decoder's page i is pages[i]. An empty vector gives a document with no pages.
inline std::string Document(const std::vector<std::string>& pages) {
    std::string s = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<ZYNCorvantisDocument15>\n";
    for (const auto& p : pages)
        s += p;
    return s + "</ZYNCorvantisDocument15>\n";
}

class TempDir {
  public:
    TempDir() {
        char tmpl[] = "/tmp/cv-pagedecoder-XXXXXX";
        // mkdtemp replaces the six X's in the buffer with a unique suffix and creates the folder.
        // The destructor then removes it with everything written into it.
        path_ = ::mkdtemp(tmpl);
    }
    ~TempDir() { std::filesystem::remove_all(path_); }
    // Creates or overwrites `name` in the folder and returns its full path. The stream is a
    // temporary, so it is flushed and closed before the path is returned.
    std::string Write(const std::string& name, const std::string& text) const {
        const std::string p = path_ + "/" + name;
        std::ofstream(p, std::ios::binary) << text;
        return p;
    }
    const std::string& path() const { return path_; }

  private:
    std::string path_;
};

}  // namespace layouttest
