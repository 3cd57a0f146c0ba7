// The printers on CUPS against a private cupsd (started and stopped here)
// with two PPD queues from testdata/printers: the list, the default, and the
// measured margins compared with the PPD files' own figures. And with no
// server at all.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>

#include "platform/printers/cups_printers.h"
#include "platform/testing/private_cupsd.h"

namespace {

using platform::CupsPrinters;
using platform::PrinterMeasurement;
using platform::testing::PrivateCupsd;

const std::string kPrinters = std::string(CV_TESTDATA_DIR) + "/printers";

// 0.01 inch in hundredths of a millimetre.
constexpr double kTolerance = 25.4;

double FromPoints(double points) {
    return points * 2540.0 / 72.0;
}

// A paper of a PPD file: its size and margins (hundredths of a millimetre,
// portrait) from *PaperDimension and *ImageableArea.
struct PpdPaper {
    double width = 0, height = 0, left = 0, top = 0, right = 0, bottom = 0;
};

std::map<std::string, PpdPaper> ReadPpdPapers(const std::string& path) {
    std::map<std::string, std::vector<double>> dims, areas;
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line)) {
        bool dim = line.rfind("*PaperDimension ", 0) == 0;
        bool area = line.rfind("*ImageableArea ", 0) == 0;
        if (!dim && !area)
            continue;
        std::size_t nameStart = line.find(' ') + 1;
        std::size_t nameEnd = line.find_first_of("/:", nameStart);
        std::size_t q1 = line.find('"');
        std::size_t q2 = line.rfind('"');
        std::istringstream values(line.substr(q1 + 1, q2 - q1 - 1));
        std::vector<double> numbers;
        double v;
        while (values >> v)
            numbers.push_back(v);
        (dim ? dims : areas)[line.substr(nameStart, nameEnd - nameStart)] = numbers;
    }
    std::map<std::string, PpdPaper> papers;
    for (const auto& [name, d] : dims) {
        const std::vector<double>& a = areas[name];
        if (d.size() != 2 || a.size() != 4)
            continue;
        papers[name] = {FromPoints(d[0]),        FromPoints(d[1]),        FromPoints(a[0]),
                        FromPoints(d[1] - a[3]), FromPoints(d[0] - a[2]), FromPoints(a[1])};
    }
    return papers;
}

void ExpectNear(const PrinterMeasurement& m, const PpdPaper& p, bool landscape) {
    // Landscape: the portrait margins a quarter turn counter-clockwise.
    const PpdPaper e =
        landscape ? PpdPaper{p.height, p.width, p.top, p.right, p.bottom, p.left} : p;
    EXPECT_NEAR(m.width, e.width, kTolerance);
    EXPECT_NEAR(m.height, e.height, kTolerance);
    EXPECT_NEAR(m.left, e.left, kTolerance);
    EXPECT_NEAR(m.top, e.top, kTolerance);
    EXPECT_NEAR(m.right, e.right, kTolerance);
    EXPECT_NEAR(m.bottom, e.bottom, kTolerance);
}

class CupsPrintersTest : public ::testing::Test {
  protected:
    PrivateCupsd cupsd_{{{"MarginsOne", kPrinters + "/MarginsOne.ppd"},
                         {"MarginsTwo", kPrinters + "/MarginsTwo.ppd"}},
                        "MarginsTwo"};
};

TEST_F(CupsPrintersTest, ListsThePrivateServersQueuesAndItsDefault) {
    ASSERT_TRUE(cupsd_.ok()) << cupsd_.error();
    EXPECT_LT(cupsd_.StartTime().count(), 5000);
    CupsPrinters printers;
    const platform::PrinterListing& listing = printers.GetListing(true);
    ASSERT_TRUE(listing.ok);
    EXPECT_EQ(listing.defaultName, "MarginsTwo");
    // Exactly the two queues: nothing of the machine's own CUPS.
    ASSERT_EQ(listing.printers.size(), 2u);
    EXPECT_EQ(listing.printers[0].name, "MarginsOne");
    EXPECT_EQ(listing.printers[1].name, "MarginsTwo");
    for (const platform::PrinterInfo& p : listing.printers) {
        SCOPED_TRACE(p.name);
        EXPECT_TRUE(p.IsUsable()) << p.status;
        EXPECT_EQ(p.port, "file:/dev/null");
        EXPECT_EQ(p.driver, "Corvantis " + p.name.substr(0, 7) + " " + p.name.substr(7));
    }
}

TEST_F(CupsPrintersTest, MeasuredMarginsEqualThePpdFigures) {
    ASSERT_TRUE(cupsd_.ok()) << cupsd_.error();
    CupsPrinters printers;
    int measured = 0;
    for (const char* queue : {"MarginsOne", "MarginsTwo"}) {
        const auto papers = ReadPpdPapers(kPrinters + "/" + queue + ".ppd");
        ASSERT_GE(papers.size(), 2u);
        for (const auto& [name, paper] : papers) {
            for (bool landscape : {false, true}) {
                SCOPED_TRACE(std::string(queue) + " " + name + (landscape ? " landscape" : ""));
                PrinterMeasurement m;
                ASSERT_TRUE(printers.Measure(queue, landscape ? paper.height : paper.width,
                                             landscape ? paper.width : paper.height, &m));
                ExpectNear(m, paper, landscape);
                ++measured;
            }
        }
    }
    EXPECT_EQ(measured, 10);
}

TEST_F(CupsPrintersTest, PaperNotOfferedIsMeasuredWithTheDefaultMedia) {
    ASSERT_TRUE(cupsd_.ok()) << cupsd_.error();
    CupsPrinters printers;
    // MarginsTwo has no 4x6 paper; its PPD's default is A4.
    const PpdPaper a4 = ReadPpdPapers(kPrinters + "/MarginsTwo.ppd").at("A4");
    PrinterMeasurement m;
    ASSERT_TRUE(printers.Measure("MarginsTwo", 10160, 15240, &m));
    ExpectNear(m, a4, false);
    ASSERT_TRUE(printers.Measure("MarginsTwo", 15240, 10160, &m));
    ExpectNear(m, a4, true);
    // A printer the server does not have cannot be measured.
    EXPECT_FALSE(printers.Measure("NoSuchQueue", 21590, 27940, &m));
}

TEST(CupsPrintersNoServer, NothingIsListedOrMeasured) {
    // A server socket that does not exist, in a folder of our own.
    char dir[] = "/tmp/cv-nocups-XXXXXX";
    ASSERT_NE(::mkdtemp(dir), nullptr);
    const std::string socket = std::string(dir) + "/absent.sock";
    const char* oldServer = std::getenv("CUPS_SERVER");
    std::string saved = oldServer ? oldServer : "";
    ::setenv("CUPS_SERVER", socket.c_str(), 1);
    {
        CupsPrinters printers;
        const platform::PrinterListing& listing = printers.GetListing(true);
        EXPECT_TRUE(!listing.ok || listing.printers.empty());
        PrinterMeasurement m;
        EXPECT_FALSE(printers.Measure("MarginsOne", 21590, 27940, &m));
    }
    if (oldServer)
        ::setenv("CUPS_SERVER", saved.c_str(), 1);
    else
        ::unsetenv("CUPS_SERVER");
    ::rmdir(dir);
}

}  // namespace
