// Test support: a print service whose answers a test sets, counting how
// often it is asked. Header-only.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/printers/printers.h"

namespace platform::testing {

class FakePrinters : public Printers {
  public:
    struct Queue {
        PrinterInfo info;
        std::vector<PrinterMedia> media;
        std::optional<PrinterMedia> defaultMedia;
        bool answers = true;  // false: asking for its media fails
    };

    // False: the service cannot be reached at all.
    bool reachable = true;
    std::string defaultName;
    std::vector<Queue> queues;

    int defaultCalls = 0;
    int listCalls = 0;
    int mediaCalls = 0;

    // Adds a usable printer offering `media`; the first media is its default.
    Queue& Add(const std::string& name, std::vector<PrinterMedia> media, unsigned status = 0) {
        Queue q;
        q.info.name = name;
        q.info.port = "file:/dev/null";
        q.info.driver = name + " driver";
        q.info.status = status;
        q.media = std::move(media);
        if (!q.media.empty())
            q.defaultMedia = q.media.front();
        queues.push_back(std::move(q));
        return queues.back();
    }

    bool GetDefaultPrinter(std::string* name) override {
        ++defaultCalls;
        *name = reachable ? defaultName : "";
        return reachable;
    }
    bool ListPrinters(std::vector<PrinterInfo>* printers) override {
        ++listCalls;
        printers->clear();
        if (!reachable)
            return false;
        for (const Queue& q : queues)
            printers->push_back(q.info);
        return true;
    }
    bool GetMedia(const std::string& printer, std::vector<PrinterMedia>* kinds,
                  std::optional<PrinterMedia>* defaultMedia) override {
        ++mediaCalls;
        kinds->clear();
        defaultMedia->reset();
        if (!reachable)
            return false;
        for (const Queue& q : queues) {
            if (q.info.name != printer)
                continue;
            if (!q.answers || q.media.empty())
                return false;
            *kinds = q.media;
            *defaultMedia = q.defaultMedia;
            return true;
        }
        return false;
    }
};

// Media of the usual papers with the given margins (hundredths of a
// millimetre).
inline PrinterMedia Media(const std::string& name, int width, int length, int left, int top,
                          int right, int bottom) {
    return PrinterMedia{name, width, length, left, top, right, bottom};
}

}  // namespace platform::testing
