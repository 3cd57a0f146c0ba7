// Printers on CUPS: the print server the CUPS client library is set up for
// (CUPS_SERVER, the user's and the system's client.conf, else the local
// server). Only the queues the server has are listed, local and shared
// ones, never printers merely discovered on the network, so listing them
// never waits on the network.
#pragma once

#include "platform/printers/printers.h"

namespace platform {

class CupsPrinters : public Printers {
  public:
    // Makes the client library read its server setting again, so a
    // CUPS_SERVER set since the last use is followed.
    CupsPrinters();

    // The user's default destination as CUPS gives it (the lpoptions
    // default, LPDEST or PRINTER, else the server's default).
    bool GetDefaultPrinter(std::string* name) override;
    // The server's queues. A queue whose state reasons include an error is
    // marked kPrinterStatusError; one reported offline, shut down or timed
    // out, kPrinterStatusUnreachable; a stopped one,
    // kPrinterStatusStopped. Instances of a queue (lpoptions) are not listed
    // again.
    bool ListPrinters(std::vector<PrinterInfo>* printers) override;
    // The queue's media database with the margins of each kind, and the
    // media its "media-default" names.
    bool GetMedia(const std::string& printer, std::vector<PrinterMedia>* kinds,
                  std::optional<PrinterMedia>* defaultMedia) override;
};

// The status bits of a printer from its IPP state (3 idle, 4 processing,
// 5 stopped) and its comma-separated state reasons.
unsigned PrinterStatusFromState(int state, const std::string& reasons);

}  // namespace platform
