/*
 * Reads printer information from CUPS: the default queue's name, a list of queues with status
 * flags, and the media sizes a queue offers. PrinterStatusFromState turns a queue's numeric state
 * and comma-separated reasons into flags, and ListPrinters' enumeration callback uses it for each
 * entry. NamedDest owns a destination looked up by name, so GetMedia frees it on every return
 * path.
 */
#include "platform/printers/cups_printers.h"

#include <cups/cups.h>

#include <cstring>
#include <string_view>

namespace platform {

namespace {

bool EndsWith(std::string_view s, std::string_view tail) {
    return s.size() >= tail.size() && s.substr(s.size() - tail.size()) == tail;
}

bool StartsWith(std::string_view s, std::string_view head) {
    return s.substr(0, head.size()) == head;
}

// A missing option reads as an empty string.
std::string Option(const cups_dest_t* dest, const char* name) {
    const char* v = cupsGetOption(name, dest->num_options, dest->options);
    return v ? v : "";
}

PrinterMedia FromSize(const cups_size_t& size) {
    PrinterMedia m;
    // strnlen is bounded by the array size, so a media name that fills the array without a
    // terminator is not overrun.
    m.name.assign(size.media, strnlen(size.media, sizeof size.media));
    m.width = size.width;
    m.length = size.length;
    m.left = size.left;
    m.top = size.top;
    m.right = size.right;
    m.bottom = size.bottom;
    return m;
}

// A destination looked up by name, freed with the object.
class NamedDest {
  public:
    explicit NamedDest(const std::string& name)
        : dest_(cupsGetNamedDest(CUPS_HTTP_DEFAULT, name.c_str(), nullptr)) {}
    ~NamedDest() {
        if (dest_)
            cupsFreeDests(1, dest_);
    }
    NamedDest(const NamedDest&) = delete;
    NamedDest& operator=(const NamedDest&) = delete;
    cups_dest_t* get() const { return dest_; }

  private:
    cups_dest_t* dest_;
};

}  // namespace

// IPP printer-state 5 means stopped. Each comma-separated reason is tested on its own:
// "media-empty-error,offline-report" sets both Error and Unreachable. An empty string is tested
// once as an empty reason and sets nothing.
unsigned PrinterStatusFromState(int state, const std::string& reasons) {
    unsigned status = 0;
    if (state == 5)
        status |= kPrinterStatusStopped;
    std::size_t start = 0;
    // Using <= lets an empty last piece after a trailing comma still be visited.
    while (start <= reasons.size()) {
        std::size_t comma = reasons.find(',', start);
        std::string_view reason = std::string_view(reasons).substr(
            start, comma == std::string::npos ? std::string::npos : comma - start);
        if (EndsWith(reason, "-error"))
            status |= kPrinterStatusError;
        if (StartsWith(reason, "offline") || StartsWith(reason, "shutdown") ||
            StartsWith(reason, "timed-out")) {
            status |= kPrinterStatusUnreachable;
        }
        if (comma == std::string::npos)
            break;
        start = comma + 1;
    }
    return status;
}

CupsPrinters::CupsPrinters() {
    // A null server name selects the default CUPS server.
    cupsSetServer(nullptr);
}

bool CupsPrinters::GetDefaultPrinter(std::string* name) {
    name->clear();
    // A null name asks CUPS for the default destination.
    cups_dest_t* dest = cupsGetNamedDest(CUPS_HTTP_DEFAULT, nullptr, nullptr);
    if (dest) {
        *name = dest->name ? dest->name : "";
        cupsFreeDests(1, dest);
        return true;
    }
    // No default destination is an answer; a server that cannot be reached
    // is not.
    return cupsLastError() != IPP_STATUS_ERROR_SERVICE_UNAVAILABLE;
}

bool CupsPrinters::ListPrinters(std::vector<PrinterInfo>* printers) {
    printers->clear();
    // Returning 1 keeps the enumeration going. Removed, nameless and instance entries are skipped
    // so that each queue is listed once, by its own name.
    auto collect = [](void* data, unsigned flags, cups_dest_t* dest) -> int {
        auto* out = static_cast<std::vector<PrinterInfo>*>(data);
        if ((flags & CUPS_DEST_FLAGS_REMOVED) || !dest || !dest->name || dest->instance)
            return 1;
        PrinterInfo info;
        info.name = dest->name;
        info.port = Option(dest, "device-uri");
        info.driver = Option(dest, "printer-make-and-model");
        int state = 0;
        std::string text = Option(dest, "printer-state");
        // Reads leading digits only, so non-numeric text gives 0. The state > 1000 guard stops
        // before the value can grow toward overflow.
        for (char c : text) {
            if (c < '0' || c > '9' || state > 1000)
                break;
            state = state * 10 + (c - '0');
        }
        info.status = PrinterStatusFromState(state, Option(dest, "printer-state-reasons"));
        if (flags & CUPS_DEST_FLAGS_ERROR)
            info.status |= kPrinterStatusError;
        out->push_back(std::move(info));
        return 1;
    };
    // No waiting (0 ms) and discovered printers masked out: only the
    // server's own list is read.
    const int done = cupsEnumDests(CUPS_DEST_FLAGS_NONE, 0, nullptr, 0, CUPS_PRINTER_DISCOVERED,
                                   collect, printers);
    // A zero return means the enumeration itself failed.
    if (!done)
        return false;
    // An empty list with a failed request means the server was not reached.
    return !printers->empty() || cupsLastError() < IPP_STATUS_ERROR_BAD_REQUEST;
}

bool CupsPrinters::GetMedia(const std::string& printer, std::vector<PrinterMedia>* kinds,
                            std::optional<PrinterMedia>* defaultMedia) {
    kinds->clear();
    defaultMedia->reset();
    // NamedDest frees the destination on every return below.
    NamedDest dest(printer);
    if (!dest.get())
        return false;
    cups_dinfo_t* info = cupsCopyDestInfo(CUPS_HTTP_DEFAULT, dest.get());
    if (!info)
        return false;
    const unsigned flags = CUPS_MEDIA_FLAGS_DEFAULT;
    const int count = cupsGetDestMediaCount(CUPS_HTTP_DEFAULT, dest.get(), info, flags);
    // Zero sizes or more than kMaxMediaKinds fail without listing anything.
    bool ok = count > 0 && count <= kMaxMediaKinds;
    for (int i = 0; ok && i < count; ++i) {
        cups_size_t size{};
        // A size that cannot be fetched by index is skipped.
        if (cupsGetDestMediaByIndex(CUPS_HTTP_DEFAULT, dest.get(), info, i, flags, &size))
            kinds->push_back(FromSize(size));
    }
    if (ok) {
        // The media the queue's "media-default" names; the library's own
        // default guess only when it names none.
        cups_size_t size{};
        bool found = false;
        if (ipp_attribute_t* attr =
                cupsFindDestDefault(CUPS_HTTP_DEFAULT, dest.get(), info, "media")) {
            const char* name = ippGetString(attr, 0, nullptr);
            found = name &&
                    cupsGetDestMediaByName(CUPS_HTTP_DEFAULT, dest.get(), info, name, flags, &size);
        }
        if (!found)
            found = cupsGetDestMediaDefault(CUPS_HTTP_DEFAULT, dest.get(), info, flags, &size);
        if (found)
            *defaultMedia = FromSize(size);
    }
    cupsFreeDestInfo(info);
    // The call fails when no media entry could be read, even if count was valid.
    return ok && !kinds->empty();
}

}  // namespace platform
