// Printers: what the Designer needs to know of the user's printers to show
// and keep the margins a printer cannot print on. The print service is
// reached through the small set of operations of `Printers` (the CUPS one in
// cups_printers.h, a scriptable one in platform/testing/fake_printers.h);
// measuring the margins for a paper, turning them for landscape pages and
// keeping the results for the run are done here, once, for both.
//
// All lengths are hundredths of a millimetre.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

namespace platform {

// Status bits of a listed printer.
inline constexpr unsigned kPrinterStatusError = 0x1;        // reports an error
inline constexpr unsigned kPrinterStatusUnreachable = 0x2;  // its server or device is not reachable
inline constexpr unsigned kPrinterStatusStopped = 0x4;      // stopped, but otherwise well

struct PrinterInfo {
    std::string name;
    std::string port;    // where the printer is (the queue's device)
    std::string driver;  // make and model
    unsigned status = 0;

    // Whether a user may choose this printer: it reports neither an error
    // nor an unreachable server or device.
    bool IsUsable() const {
        return (status & (kPrinterStatusError | kPrinterStatusUnreachable)) == 0;
    }
};

// A kind of media a printer offers, in portrait: `width` is across the
// page, `length` down it; the margins are the edges the printer cannot
// print on.
struct PrinterMedia {
    std::string name;
    int width = 0;
    int length = 0;
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
};

// The margins measured for a page, in the page's own orientation, and the
// size of the paper they were measured on.
struct PrinterMeasurement {
    std::string media;
    double width = 0;
    double height = 0;
    double left = 0;
    double top = 0;
    double right = 0;
    double bottom = 0;
};

// The printers known at one moment and the default one.
struct PrinterListing {
    bool ok = false;          // false: the print service could not be asked
    std::string defaultName;  // "" when there is no default printer
    std::vector<PrinterInfo> printers;
};

// Limits of a printer's answer: more kinds of media than this is refused as
// a broken answer (and never fetched one by one).
inline constexpr int kMaxMediaKinds = 500;
// Two paper sides match when they differ by at most 1 mm.
inline constexpr int kPaperMatchTolerance = 100;

class Printers {
  public:
    virtual ~Printers() = default;

    // The print service's operations.
    // The default printer's name ("" when there is none); false when the
    // service cannot be asked.
    virtual bool GetDefaultPrinter(std::string* name) = 0;
    // The printers the service has, in its order (printers merely seen on
    // the network are left out); false when they cannot be listed.
    virtual bool ListPrinters(std::vector<PrinterInfo>* printers) = 0;
    // The kinds of media `printer` offers and its default media (nullopt
    // when it names none); false when the printer cannot be asked or offers
    // no media or more than kMaxMediaKinds.
    virtual bool GetMedia(const std::string& printer, std::vector<PrinterMedia>* kinds,
                          std::optional<PrinterMedia>* defaultMedia) = 0;

    // The default printer and the printer list, asked once and kept: with
    // `fresh` they are asked again.
    const PrinterListing& GetListing(bool fresh);

    // The margins of `printer` for a paper of the given width and height:
    // the first media whose sides are within 1 mm of the paper's short and
    // long side (in either orientation), else the printer's default media.
    // A paper wider than high is measured in landscape: the printer's
    // portrait margins turned a quarter turn counter-clockwise (portrait top
    // becomes the left edge, left the bottom, bottom the right, right the
    // top), as the print service turns a landscape page, and the width and
    // height exchanged. The answer for a printer and paper is kept for the
    // run; false when the printer cannot be measured.
    bool Measure(const std::string& printer, double paperWidth, double paperHeight,
                 PrinterMeasurement* out);

    // Forgets the kept listing and measurements (the user chose a printer
    // again: the next questions go to the service).
    void DropCache();

  private:
    using Key = std::tuple<std::string, long long, long long>;
    std::optional<PrinterListing> listing_;
    std::map<Key, std::optional<PrinterMeasurement>> measured_;
};

// The measurement of `paperWidth` x `paperHeight` from a printer's media
// list and default media, as Printers::Measure describes; nullopt when the
// list is empty or too long, or neither a matching media nor a sound default
// is found.
std::optional<PrinterMeasurement> MeasureFromMedia(const std::vector<PrinterMedia>& kinds,
                                                   const std::optional<PrinterMedia>& defaultMedia,
                                                   double paperWidth, double paperHeight);

}  // namespace platform
