/*
 * Tests the template loader: it reads XML files and pasted tool-list text into a CXMLTree, turning
 * every input encoding into UTF-8, and refuses broken, oversized or entity-laden input. The
 * fixture makes a fresh temporary folder per test, and WriteFile puts each input there. Each test
 * feeds bytes through CTemplateFactory::LoadXML or LoadToolListXMLString. It then inspects the
 * tree through the Content, Attributes and Xml helpers, or the error text and the captured debug
 * output. XMLParseLimits and XMLTreeBuilder are also driven directly to pin each limit at its
 * exact boundary. The round-trip checks set a top tag before writing so that saving and reopening
 * can be compared byte for byte.
 */
#include "engine/template_factory.h"

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "engine/xml_parser.h"
#include "engine/xml_tree.h"
#include "platform/debug_output.h"

namespace {

// The declaration templates are saved with; tests set it as the top tag before writing so that the
// output is comparable.
constexpr const char kLatin1Declaration[] = "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>";

class TemplateFactoryTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // mkdtemp replaces the six X's in place, which is why the string's own buffer is passed
        // rather than a copy.
        std::string pattern = ::testing::TempDir() + "cv-xml-XXXXXX";
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        dir_ = pattern;
    }
    void TearDown() override {
        // The folder comes from mkdtemp, so its name holds no single quote that could break the
        // quoting.
        std::string cmd = "rm -rf '" + dir_ + "'";
        EXPECT_EQ(std::system(cmd.c_str()), 0);
    }

    // Writes `head`, then `middle` `repeat` times, then `tail`, without ever
    // holding the whole file in memory.
    std::string WriteFile(const std::string& name, const std::string& head,
                          const std::string& middle = "", long repeat = 0,
                          const std::string& tail = "") {
        std::string path = dir_ + "/" + name;
        std::ofstream out(path, std::ios::binary);
        out << head;
        for (long i = 0; i < repeat; ++i)
            out << middle;
        out << tail;
        return path;
    }

    std::string dir_;
};

// GetXML's text is taken over by a unique_ptr<char[]>, so it is released with delete[]. A null
// result becomes "<null>", so a failed write shows up as a mismatch instead of a crash.
std::string Xml(const CXMLTree& tree) {
    std::unique_ptr<char[]> text(tree.GetXML());
    return text ? std::string(text.get()) : std::string("<null>");
}

// 4096 bytes is far more than any content checked here, so truncation never decides a result.
std::string Content(const CXMLTreeNode* node) {
    return XMLNodeContent(node, 4096);
}

std::string Attributes(const CXMLTreeNode* node) {
    return XMLNodeAttributes(node, 4096);
}

#ifdef __SANITIZE_ADDRESS__
constexpr auto kTimeLimit = std::chrono::seconds(5);  // instrumented code runs slower
#else
constexpr auto kTimeLimit = std::chrono::seconds(1);
#endif

// Reads a line such as "VmRSS:   1234 kB": the name must be followed directly by a colon, so a
// field whose name merely starts the same way is skipped. strtol skips the spaces and stops at "
// kB". Gives -1 when the file or the field is absent.
long StatusKiB(const char* field) {
    std::ifstream status("/proc/self/status");
    std::string line;
    const std::size_t n = std::strlen(field);
    while (std::getline(status, line)) {
        if (line.compare(0, n, field) == 0 && line.size() > n && line[n] == ':')
            return std::strtol(line.c_str() + n + 1, nullptr, 10);
    }
    return -1;
}

// How much memory `work` takes at its peak, in KiB. It runs in a child
// process whose peak starts at what it holds when it begins, so the figure
// belongs to this one call and not to the largest of all calls so far; -1
// when it cannot be told.
long PeakExtraKiB(const std::function<void()>& work) {
    int fds[2];
    if (::pipe(fds) != 0)
        return -1;
    // fork copies the whole test process, so the child's starting resident size includes
    // everything already loaded. VmHWM minus VmRSS is then only what work() adds.
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(fds[0]);
        const long before = StatusKiB("VmRSS");
        work();
        const long peak = StatusKiB("VmHWM");
        const long extra = before < 0 || peak < 0 ? -1 : peak - before;
        // The figure goes back as raw bytes of a long; parent and child are the same binary, so
        // size and byte order agree.
        const bool sent = ::write(fds[1], &extra, sizeof extra) == sizeof extra;
        ::_exit(sent ? 0 : 1);
    }
    ::close(fds[1]);
    // The parent closed its write end above, so if the child dies before writing, read returns 0
    // instead of blocking, and the result stays -1.
    long extra = -1;
    if (pid < 0 || ::read(fds[0], &extra, sizeof extra) != sizeof extra)
        extra = -1;
    ::close(fds[0]);
    int status = 0;
    // Reaping the child avoids a zombie; a child killed by a signal, for example out of memory,
    // also makes the figure unknown.
    if (pid > 0 && (::waitpid(pid, &status, 0) != pid || !WIFEXITED(status)))
        extra = -1;
    return extra;
}

const char kTemplate[] =
    "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n"
    "<Template>\n"
    "\t<Version>1.5</Version>\n"
    "\t<Page>\n"
    "\t\t<Name>Hagaki</Name>\n"
    "\t\t<Properties>\n"
    "\t\t\t<String id=\"Author\">Ren\xE9 &amp; Co &#8364; \x80</String>\n"
    "\t\t\t<String id=\"Width\">148.000000MM</String>\n"
    "\t\t\t<Bool id=\"AutoFill\">TRUE</Bool>\n"
    "\t\t</Properties>\n"
    "\t\t<Content></Content>\n"
    "\t</Page>\n"
    "\t<ToolList>\n"
    "\t\t<Group>\n"
    "\t\t\t<Tool>\n"
    "\t\t\t\t<Name>Text</Name>\n"
    "\t\t\t\t<Content>\n"
    "\t\t\t\t\t<String id=\"Text\">a&amp;b&lt;c&gt;\\p\\d</String>\n"
    "\t\t\t\t</Content>\n"
    "\t\t\t</Tool>\n"
    "\t\t</Group>\n"
    "\t</ToolList>\n"
    "</Template>\n";

// A Latin-1 declaration is read as Windows-1252, so byte 0x80 becomes the euro sign rather than a
// C1 control, and all text comes back as UTF-8 with references resolved.
TEST_F(TemplateFactoryTest, LoadsATemplateFileReadingLatin1AsWindows1252) {
    CXMLTree tree;
    ASSERT_TRUE(CTemplateFactory::LoadXML(WriteFile("t.xml", kTemplate).c_str(), &tree));
    CXMLTreeNode* root = tree.GetRoot();
    ASSERT_NE(root, nullptr);
    char name[64];
    root->GetName(name, sizeof name);
    EXPECT_STREQ(name, "Template");
    // Version, Page and ToolList; the whitespace between them makes no extra children.
    EXPECT_EQ(root->GetNumChildren(), 3);
    EXPECT_EQ(Content(root), "");  // indentation is not content
    EXPECT_EQ(Content(root->FindName("Version")), "1.5");
    CXMLTreeNode* props = root->FindName("Page")->FindName("Properties");
    ASSERT_NE(props, nullptr);
    CXMLTreeNode* author = props->GetFirstChild();
    // Attributes come back written with double quotes, as the writer would save them.
    EXPECT_EQ(Attributes(author), "id=\"Author\"");
    // 0xE9 is é, the reference and the Windows-1252 byte 0x80 are both €.
    EXPECT_EQ(Content(author), "Ren\xC3\xA9 & Co \xE2\x82\xAC \xE2\x82\xAC");
    CXMLTreeNode* text =
        root->FindName("ToolList")->FindName("Group")->FindName("Tool")->FindName("Content");
    // Only the XML entities are resolved; the backslash sequences stay literal for whatever reads
    // the tool text.
    EXPECT_EQ(Content(text->GetFirstChild()), "a&b<c>\\p\\d");
}

// Writing, reading the result back and writing again must give identical text. Otherwise every
// save of an unchanged template would alter the file.
TEST_F(TemplateFactoryTest, WriteParseWriteIsStable) {
    CXMLTree tree;
    ASSERT_TRUE(CTemplateFactory::LoadXML(WriteFile("t.xml", kTemplate).c_str(), &tree));
    tree.SetTopTag(kLatin1Declaration);
    // Under the Latin-1 declaration, characters up to U+00FF are written as single bytes and
    // anything above as numeric references.
    const std::string first = Xml(tree);
    // The euro signs come out as references, é as a Latin-1 byte.
    EXPECT_NE(first.find("Ren\xE9 &amp; Co &#8364; &#8364;"), std::string::npos);
    EXPECT_NE(first.find("a&amp;b&lt;c&gt;\\p\\d"), std::string::npos);

    CXMLTree again;
    ASSERT_TRUE(CTemplateFactory::LoadXML(WriteFile("again.xml", first).c_str(), &again));
    again.SetTopTag(kLatin1Declaration);
    EXPECT_EQ(Xml(again), first);

    // A tree built by the node makers survives the same way, in UTF-8 too.
    for (const char* top : {kLatin1Declaration, ""}) {
        SCOPED_TRACE(top);
        // NewNode takes a name, an attribute string, content and a parent; a null parent makes the
        // new node a root.
        CXMLTree built(NewNode("Template", "", "", nullptr));
        built.GetRoot()->AddChild(
            NewStringNode("Text", "x < y && \xE2\x82\xAC \xC2\x85 &amp; \r\n", nullptr));
        // Mixed has both text and a child element, so mixed content has to survive the round trip
        // too.
        CXMLTreeNode* mixed = NewNode("Mixed", "a=\"1\"", "lead", built.GetRoot());
        NewNode("Child", "", "", mixed);
        // An empty top tag writes no declaration, so the parser falls back to UTF-8, as the first
        // case of the next test shows.
        built.SetTopTag(top);
        const std::string text = Xml(built);
        CXMLTree parsed;
        ASSERT_TRUE(CTemplateFactory::LoadXML(WriteFile("built.xml", text).c_str(), &parsed));
        parsed.SetTopTag(top);
        EXPECT_EQ(Xml(parsed), text);
        // The carriage return and the U+0085 character must come back unchanged, so the writer has
        // to keep them from being normalised away on reading. The literal "&amp;" handed to
        // NewStringNode reads back as a plain "&".
        EXPECT_EQ(Content(parsed.GetRoot()->GetFirstChild()),
                  "x < y && \xE2\x82\xAC \xC2\x85 & \r\n");
    }
}

// The UTF-16LE case gives its length, 18, explicitly because the literal holds NUL bytes that
// would otherwise end the string early. The Windows-1252 case turns 0x93 and 0x94 into curly
// quotes.
TEST_F(TemplateFactoryTest, ReadsOtherEncodingsAndAttributes) {
    struct Case {
        const char* label;
        std::string bytes;
        const char* content;
    } cases[] = {
        {"utf-8 without declaration", "<x>\xE2\x82\xAC</x>", "\xE2\x82\xAC"},
        {"utf-8 bom", "\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"UTF-8\"?><x>\xC3\xA9</x>",
         "\xC3\xA9"},
        {"windows-1252 declared", "<?xml version='1.0' encoding='windows-1252'?><x>\x93q\x94</x>",
         "\xE2\x80\x9Cq\xE2\x80\x9D"},
        {"utf-16le bom", std::string("\xFF\xFE<\0x\0>\0\xAC\x20<\0/\0x\0>\0", 18), "\xE2\x82\xAC"},
        {"cdata", "<x><![CDATA[a<b&c]]></x>", "a<b&c"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        CXMLTree tree;
        ASSERT_TRUE(CTemplateFactory::LoadXML(WriteFile("e.xml", c.bytes).c_str(), &tree));
        EXPECT_EQ(Content(tree.GetRoot()), c.content);
    }

    CXMLTree tree;
    ASSERT_TRUE(CTemplateFactory::LoadXML(
        WriteFile("a.xml", "<String id='Width'  b=\"x&amp;&quot;&lt;\" c=\"&#10;\">v</String>")
            .c_str(),
        &tree));
    // Single quotes become double quotes and the double space collapses to one. Escaped characters
    // stay escaped, with the newline kept as &#10;.
    EXPECT_EQ(Attributes(tree.GetRoot()), "id=\"Width\" b=\"x&amp;&quot;&lt;\" c=\"&#10;\"");
}

// Each case must fail within the time limit, stay under a memory cap, leave the tree it was given
// untouched and put the expected reason into the debug output. The entity cases would expand far
// beyond their file size: billion laughs reaches about 3 GB of "lol", and the quadratic case
// reaches 50000 × 50000 = 2.5 billion characters from a file of about 300 KB.
TEST_F(TemplateFactoryTest, HostileAndBrokenFilesFailCleanly) {
    const std::string laughs =
        "<?xml version=\"1.0\"?><!DOCTYPE lolz [<!ENTITY lol \"lol\">"
        "<!ENTITY lol1 \"&lol;&lol;&lol;&lol;&lol;&lol;&lol;&lol;&lol;&lol;\">"
        "<!ENTITY lol2 \"&lol1;&lol1;&lol1;&lol1;&lol1;&lol1;&lol1;&lol1;&lol1;&lol1;\">"
        "<!ENTITY lol3 \"&lol2;&lol2;&lol2;&lol2;&lol2;&lol2;&lol2;&lol2;&lol2;&lol2;\">"
        "<!ENTITY lol4 \"&lol3;&lol3;&lol3;&lol3;&lol3;&lol3;&lol3;&lol3;&lol3;&lol3;\">"
        "<!ENTITY lol5 \"&lol4;&lol4;&lol4;&lol4;&lol4;&lol4;&lol4;&lol4;&lol4;&lol4;\">"
        "<!ENTITY lol6 \"&lol5;&lol5;&lol5;&lol5;&lol5;&lol5;&lol5;&lol5;&lol5;&lol5;\">"
        "<!ENTITY lol7 \"&lol6;&lol6;&lol6;&lol6;&lol6;&lol6;&lol6;&lol6;&lol6;&lol6;\">"
        "<!ENTITY lol8 \"&lol7;&lol7;&lol7;&lol7;&lol7;&lol7;&lol7;&lol7;&lol7;&lol7;\">"
        "<!ENTITY lol9 \"&lol8;&lol8;&lol8;&lol8;&lol8;&lol8;&lol8;&lol8;&lol8;&lol8;\">"
        "]><lolz>&lol9;</lolz>";
    struct Case {
        const char* label;
        // Matched as a substring, so only a telling fragment of the message is given.
        const char* reason;  // as reported to the debug output
        std::string head;
        std::string middle;
        long repeat;
        std::string tail;
    } cases[] = {
        {"malformed", "mismatched tag", "<Template><Page></Template>", "", 0, ""},
        {"not xml", "syntax error", "This is not XML at all.\n", "", 0, ""},
        {"binary", "invalid token", std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16), "", 0, ""},
        {"empty", "no element found", "", "", 0, ""},
        {"truncated", "unclosed token", std::string(kTemplate).substr(0, 300), "", 0, ""},
        {"two roots", "junk after document element", "<a></a><b></b>", "", 0, ""},
        {"undeclared entity", "undefined entity", "<a>&nbsp;</a>", "", 0, ""},
        {"nul byte", "invalid token", std::string("<a>x\0y</a>", 10), "", 0, ""},
        {"billion laughs", "document type", laughs, "", 0, ""},
        {"quadratic blow-up", "document type",
         "<!DOCTYPE x [<!ENTITY a \"" + std::string(50000, 'a') + "\">]><x>", "&a;", 50000, "</x>"},
        {"parameter-entity bomb", "document type",
         "<!DOCTYPE x [<!ENTITY % a \"aaaaaaaaaaaaaaaaaaaa\">"
         "<!ENTITY % b \"%a;%a;%a;%a;%a;%a;%a;%a;%a;%a;%a;%a;%a;%a;%a;%a;\">"
         "<!ENTITY % c \"%b;%b;%b;%b;%b;%b;%b;%b;%b;%b;%b;%b;%b;%b;%b;%b;\">"
         "<!ENTITY % d \"%c;%c;%c;%c;%c;%c;%c;%c;%c;%c;%c;%c;%c;%c;%c;%c;\">"
         "<!ENTITY e \"%d;%d;%d;%d;%d;%d;%d;%d;\">]><x>&e;</x>",
         "", 0, ""},
        {"external entity", "document type",
         "<!DOCTYPE x [<!ENTITY e SYSTEM \"file:///etc/passwd\">]><x>&e;</x>", "", 0, ""},
        {"external dtd", "document type", "<!DOCTYPE x SYSTEM \"file:///etc/passwd\"><x>&e;</x>",
         "", 0, ""},
        {"100000-deep nesting", "nested too deeply", "", "<a>", 100000, ""},
        {"50000 attributes", "too many attributes", "", "", 0, ""},  // filled in below
        {"a million elements", "too many elements", "<a>", "<b/>", 1000000, "</a>"},
        {"10 MB text node", "text too long", "<a>", std::string(1 << 20, 't'), 10, "</a>"},
        {"invalid utf-8", "invalid token",
         "<?xml version=\"1.0\" encoding=\"UTF-8\"?><a>\xC3\x28</a>", "", 0, ""},
        {"overlong utf-8", "invalid token", "<a>\xC0\xAF</a>", "", 0, ""},
        {"utf-8 surrogate", "invalid token", "<a>\xED\xA0\x80</a>", "", 0, ""},
        {"utf-16 declared on 8-bit bytes", "encoding specified in XML declaration is incorrect",
         "<?xml version=\"1.0\" encoding=\"UTF-16\"?><a/>", "", 0, ""},
        {"latin-1 declared after a utf-8 bom", "contradicts",
         "\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><a/>", "", 0, ""},
        {"unknown encoding", "unknown encoding",
         "<?xml version=\"1.0\" encoding=\"x-klingon\"?><a/>", "", 0, ""},
    };
    // The 50000-attribute head is too long to write out in the initializer, so it is built here.
    // Looping by non-const reference lets it be stored in place.
    for (Case& c : cases) {
        if (std::string(c.label) == "50000 attributes") {
            std::string attributes;
            for (int i = 0; i < 50000; ++i)
                attributes += " a" + std::to_string(i) + "=\"v\"";
            c.head = "<a" + attributes + "/>";
        }
    }

    platform::ScopedDebugCapture capture;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // Cleared per case so that a reason logged by an earlier case cannot satisfy a later one.
        capture.Clear();
        const std::string path = WriteFile("hostile.xml", c.head, c.middle, c.repeat, c.tail);
        // The tree starts with a known root, so the check below can tell a failed load from one
        // that cleared or swapped it.
        CXMLTree tree(NewNode("Previous", "", "", nullptr));
        CXMLTreeNode* previous = tree.GetRoot();
        const auto start = std::chrono::steady_clock::now();
        EXPECT_FALSE(CTemplateFactory::LoadXML(path.c_str(), &tree));
        const auto elapsed = std::chrono::steady_clock::now() - start;
        EXPECT_LT(elapsed, kTimeLimit);
#ifndef __SANITIZE_ADDRESS__  // the sanitizer's own bookkeeping dwarfs the figure
        // The same file is loaded again in a child process for measurement. The result is ignored
        // here, since the check above already covers it.
        const long extra = PeakExtraKiB([&] {
            CXMLTree scratch;
            CTemplateFactory::LoadXML(path.c_str(), &scratch);
        });
        EXPECT_GE(extra, 0);
        // 64 × 1024 KiB, that is 64 MiB, for the whole load, tree and parser together.
        EXPECT_LT(extra, 64 * 1024);
#endif
        EXPECT_EQ(tree.GetRoot(), previous);  // no partial tree, nothing replaced
        EXPECT_TRUE(capture.Contains(c.reason)) << capture.text();
        // Lines of the passwd file begin with "root:", so none may reach the debug output.
        EXPECT_FALSE(capture.Contains("root:"));  // /etc/passwd was never read
        // Frees the disk space of the larger inputs, such as the 10 MiB text node, before the next
        // case.
        std::remove(path.c_str());
    }
}

TEST(XMLParseLimits, EachLimitHoldsAtItsBoundary) {
    struct Case {
        const char* label;
        // A pointer to a member lets each case set a single limit, leaving every other field at
        // its default, so only that limit can be what trips.
        std::size_t XMLParseLimits::*limit;
        std::size_t value;
        std::string fits;
        std::string exceeds;
        const char* reason;
    } cases[] = {
        {"depth", &XMLParseLimits::maxDepth, 3, "<a><b><c/></b></a>", "<a><b><c><d/></c></b></a>",
         "nested too deeply"},
        {"attributes", &XMLParseLimits::maxAttributes, 2, "<a x='1' y='2'/>",
         "<a x='1' y='2' z='3'/>", "too many attributes"},
        {"attribute text", &XMLParseLimits::maxAttributeBytes, 11, "<a x='1' y='2'/>",
         "<a x='1' y='23'/>", "attribute text too long"},
        {"text", &XMLParseLimits::maxTextBytes, 4, "<a>12<b/>34</a>", "<a>12<b/>345</a>",
         "text too long"},
        {"elements", &XMLParseLimits::maxNodes, 2, "<a><b/></a>", "<a><b/><c/></a>",
         "too many elements"},
        {"tree memory", &XMLParseLimits::maxTreeBytes, 4096, "<a>" + std::string(200, 'x') + "</a>",
         "<a><![CDATA[" + std::string(1000, '&') + "]]></a>", "document too large"},
        {"input", &XMLParseLimits::maxInputBytes, 11, "<a>1234</a>", "<a>12345</a>",
         "document too large"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        XMLParseLimits limits;
        limits.*c.limit = c.value;
        {
            XMLTreeBuilder builder(XMLTreeBuilder::Input::kDocument, limits);
            builder.Feed(c.fits.data(), c.fits.size());
            std::unique_ptr<CXMLTreeNode> root(builder.Finish());
            EXPECT_NE(root, nullptr) << builder.Error();
        }
        XMLTreeBuilder builder(XMLTreeBuilder::Input::kDocument, limits);
        builder.Feed(c.exceeds.data(), c.exceeds.size());
        // The refused case must give no tree at all, not a partial one.
        EXPECT_EQ(builder.Finish(), nullptr);
        EXPECT_NE(builder.Error().find(c.reason), std::string::npos) << builder.Error();
    }
}

// Files and pasted texts get limits scaled to their size: elements of the
// size the writer makes (at least 16 bytes each) read back however many
// there are, while the same count of tinier elements is refused with the
// limit it hit.
TEST_F(TemplateFactoryTest, LimitsGrowWithTheInput) {
    constexpr long kElements = 300000;  // three times the fixed default
    struct Case {
        const char* label;
        std::string element;
        bool opens;
    } cases[] = {
        {"17-byte elements", "\t<Tool>xy</Tool>\n", true},
        {"7-byte elements", "<b></b>", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // File sizes work out as 4 + 17 × 300000 + 5 = 5100009 bytes, allowing 5100009 / 16 =
        // 318750 elements, enough for 300000. The 7-byte file is 2100009 bytes, allowing only
        // 131250.
        const std::string path = WriteFile("many.xml", "<a>\n", c.element, kElements, "</a>\n");
        CXMLTree tree;
        std::string error;
        ASSERT_EQ(CTemplateFactory::LoadXML(path.c_str(), &tree, &error), c.opens ? TRUE : FALSE)
            << error;
        if (c.opens) {
            EXPECT_EQ(tree.GetRoot()->GetNumChildren(), kElements);
        } else {
            const std::string limit =
                std::to_string((7 * kElements + 9) / 16);  // one element per 16 bytes
            EXPECT_NE(error.find("too many elements (more than " + limit + ")"), std::string::npos)
                << error;
        }

        // The same elements pasted as a tool list.
        std::string text;
        for (long i = 0; i < kElements; ++i)
            text += c.element;
        CXMLTree pasted;
        EXPECT_EQ(CTemplateFactory::LoadToolListXMLString(text.c_str(), &pasted),
                  c.opens ? TRUE : FALSE);
        if (c.opens) {
            EXPECT_EQ(pasted.GetRoot()->GetNumChildren(), kElements);
        }
    }

    // The scaled limits never fall below the defaults nor rise above their
    // ceilings.
    const XMLParseLimits defaults;
    const XMLParseLimits small = XMLParseLimits::ForInputSize(100);
    EXPECT_EQ(small.maxNodes, defaults.maxNodes);
    EXPECT_EQ(small.maxTreeBytes, defaults.maxTreeBytes);
    EXPECT_EQ(small.maxDepth, defaults.maxDepth);
    EXPECT_EQ(small.maxTextBytes, defaults.maxTextBytes);
    const XMLParseLimits huge = XMLParseLimits::ForInputSize(std::size_t{1} << 40);
    EXPECT_EQ(huge.maxNodes, kMaxScaledNodes);
    EXPECT_EQ(huge.maxTreeBytes, kMaxScaledTreeBytes);
    EXPECT_EQ(huge.maxInputBytes, kMaxScaledInputBytes);
    EXPECT_EQ(huge.maxTextBytes, kMaxScaledTextBytes);
    // One element's text may take the whole file, read from Latin-1.
    EXPECT_EQ(XMLParseLimits::ForInputSize(std::size_t{3} << 20).maxTextBytes,
              std::size_t{6} << 20);
}

// Each failure leaves the tree empty: a missing file, a folder, a FIFO, a null path, and a null
// tree with a valid file.
TEST_F(TemplateFactoryTest, FilesThatCannotBeReadFail) {
    CXMLTree tree;
    EXPECT_FALSE(CTemplateFactory::LoadXML((dir_ + "/missing.xml").c_str(), &tree));
    EXPECT_FALSE(CTemplateFactory::LoadXML(dir_.c_str(), &tree));  // a folder
    const std::string fifo = dir_ + "/fifo.xml";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    // No writer ever opens the FIFO, so this returns only if the loader refuses it without waiting
    // on it.
    EXPECT_FALSE(CTemplateFactory::LoadXML(fifo.c_str(), &tree));  // must not block
    EXPECT_FALSE(CTemplateFactory::LoadXML(nullptr, &tree));
    EXPECT_FALSE(CTemplateFactory::LoadXML(WriteFile("ok.xml", "<a/>").c_str(), nullptr));
    EXPECT_EQ(tree.GetRoot(), nullptr);
}

// A template is saved with an ISO-8859-1 declaration, where names cannot use
// character references: whatever opens must save and reopen identically, so
// names above U+00FF are refused at open with a reason naming them.
TEST_F(TemplateFactoryTest, NamesATemplateCannotStoreAreRefusedAtOpen) {
    const std::string latin1 = kLatin1Declaration;
    // Latin-1 text as UTF-16LE with its byte-order mark.
    auto Utf16 = [](std::string_view latin1Text) {
        std::string out = "\xFF\xFE";
        for (char c : latin1Text) {
            out += c;
            out += '\0';
        }
        return out;
    };
    struct Case {
        const char* label;
        std::string bytes;
        bool opens;
    } cases[] = {
        {"Latin-1 letters in names", latin1 + "<Caf\xE9 \xE9t\xE9=\"1\"><x/></Caf\xE9>", true},
        {"UTF-8 Latin-1 letters in names", "<Caf\xC3\xA9 a=\"\xE2\x82\xAC\"/>", true},
        {"Windows-1252 S caron in an element name", latin1 + "<\x8Aign/>", false},
        {"Windows-1252 oe in an attribute name", latin1 + "<x c\x9Cur=\"1\"/>", false},
        {"UTF-8 Greek element name", "<a><\xCE\xA9/></a>", false},
        // Accepted in UTF-16 names but not in Latin-1 ones, so not read back.
        {"UTF-16 ordinal indicator in an attribute name", Utf16("<a \xAA=\"1\"/>"), false},
        {"UTF-16 micro sign in an element name", Utf16("<\xB5s/>"), false},
        {"UTF-16 Latin-1 letter in an element name", Utf16("<\xE9t\xE9/>"), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        CXMLTree tree;
        std::string error;
        const std::string path = WriteFile("names.xml", c.bytes);
        ASSERT_EQ(CTemplateFactory::LoadXML(path.c_str(), &tree, &error), c.opens ? TRUE : FALSE);
        // A refused file leaves no tree behind, and the message says which name cannot be stored.
        if (!c.opens) {
            EXPECT_NE(error.find("cannot store"), std::string::npos) << error;
            EXPECT_EQ(tree.GetRoot(), nullptr);
            continue;
        }
        // Names that open are saved under the Latin-1 declaration and reopened, and the second
        // save must equal the first.
        tree.SetTopTag(kLatin1Declaration);
        const std::string saved = Xml(tree);
        ASSERT_FALSE(saved.empty());
        CXMLTree again;
        ASSERT_TRUE(CTemplateFactory::LoadXML(WriteFile("again.xml", saved).c_str(), &again));
        again.SetTopTag(kLatin1Declaration);
        EXPECT_EQ(Xml(again), saved);
    }
    // Pasted areas are saved with the template too.
    CXMLTree pasted;
    // The Greek element name is refused and the é is accepted, the same rule as for files.
    EXPECT_FALSE(CTemplateFactory::LoadToolListXMLString("<Group><\xCE\xA9/></Group>", &pasted));
    EXPECT_TRUE(CTemplateFactory::LoadToolListXMLString("<Group><\xC3\xA9/></Group>", &pasted));
}

TEST_F(TemplateFactoryTest, FailedOpensSayWhy) {
    const std::string fifo = dir_ + "/pipe.xml";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    struct Case {
        std::string path;
        const char* reason;
    } cases[] = {
        {dir_ + "/missing.xml", "No such file"},
        {fifo, "not a regular file"},
        {WriteFile("broken.xml", "<a><b></a>"), "line 1: mismatched tag"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        CXMLTree tree;
        std::string error;
        EXPECT_FALSE(CTemplateFactory::LoadXML(c.path.c_str(), &tree, &error));
        EXPECT_NE(error.find(c.reason), std::string::npos) << error;
    }
}

// Pasted text is a run of Group elements with no single root; it is read as the children of a new
// ToolList root.
TEST(ToolListText, GroupsBecomeChildrenOfAToolListRoot) {
    const char* text =
        "<Group>\n\t<Tool>\n\t\t<Name>Text</Name>\n\t</Tool>\n</Group>\n"
        "<Group>\n\t<Tool><Name>Image</Name></Tool>\n\t<Tool><Name>Text</Name></Tool>\n</Group>";
    CXMLTree tree;
    ASSERT_TRUE(CTemplateFactory::LoadToolListXMLString(text, &tree));
    CXMLTreeNode* root = tree.GetRoot();
    char name[64];
    root->GetName(name, sizeof name);
    EXPECT_STREQ(name, "ToolList");
    ASSERT_EQ(root->GetNumChildren(), 2);
    EXPECT_EQ(root->GetFirstChild()->GetNumChildren(), 1);
    EXPECT_EQ(root->GetFirstChild()->GetNextSibling()->GetNumChildren(), 2);
    EXPECT_EQ(Content(root->GetFirstChild()->GetFirstChild()->FindName("Name")), "Text");

    // Loading again replaces the root.
    ASSERT_TRUE(CTemplateFactory::LoadToolListXMLString("", &tree));
    EXPECT_EQ(tree.GetRoot()->GetNumChildren(), 0);
}

TEST(ToolListText, TextsThatAreNotAToolListFail) {
    const char* refused[] = {
        "<Group>",                                   // unclosed
        "<Group></Tool>",                            // mismatched
        "</ToolList><ToolList>",                     // tries to leave the wrapper
        "</ToolList><!--",                           // likewise
        "<?xml version=\"1.0\"?><Group/>",           // a declaration is not content
        "<!DOCTYPE x [<!ENTITY a \"b\">]><Group/>",  // no DTD
        "<Group>&e;</Group>",                        // undeclared entity
        "<Group>\xC3\x28</Group>",                   // invalid UTF-8
    };
    platform::ScopedDebugCapture capture;
    for (const char* text : refused) {
        SCOPED_TRACE(text);
        // Each refused text must leave the earlier root in place.
        CXMLTree tree(NewNode("Previous", "", "", nullptr));
        CXMLTreeNode* previous = tree.GetRoot();
        EXPECT_FALSE(CTemplateFactory::LoadToolListXMLString(text, &tree));
        EXPECT_EQ(tree.GetRoot(), previous);
    }
    CXMLTree tree;
    // A null text fails instead of being read as empty.
    EXPECT_FALSE(CTemplateFactory::LoadToolListXMLString(nullptr, &tree));
}

TEST(ToolListText, ClipboardRoundTrip) {
    // The clipboard text is written with an empty top tag; the part from the
    // first Group is read back as a tool list.
    CXMLTreeNode* root = NewNode("ClipboardXML", "", "", nullptr);
    NewNode("Width", "", "1200.000000", root);
    CXMLTreeNode* group = NewNode("Group", "", "", root);
    CXMLTreeNode* tool = NewNode("Tool", "", "", group);
    NewNode("Name", "", "Text", tool);
    NewStringNode("Text", "\xE2\x82\xAC & more", tool);
    CXMLTree clip(root);
    clip.SetTopTag("");
    const std::string text = Xml(clip);
    // Everything from the first Group up to the closing root tag is cut out, dropping the Width
    // node and the wrapper, just as pasting would.
    const std::size_t from = text.find("<Group>");
    const std::size_t to = text.find("</ClipboardXML>");
    ASSERT_NE(from, std::string::npos);
    ASSERT_NE(to, std::string::npos);
    CXMLTree tree;
    ASSERT_TRUE(
        CTemplateFactory::LoadToolListXMLString(text.substr(from, to - from).c_str(), &tree));
    CXMLTreeNode* readTool = tree.GetRoot()->FindName("Group")->FindName("Tool");
    ASSERT_NE(readTool, nullptr);
    // NewStringNode wrote an element named String, so it is looked up by that name, not by Text.
    EXPECT_EQ(Content(readTool->FindName("String")), "\xE2\x82\xAC & more");
}

}  // namespace
