// The page decoder's plug-in manager: finds the plug-in modules (`*.ZPL`) in
// its folder, registers them from an information cache kept in the registry
// so that a module is loaded only when it is first used, loads and unloads
// them, and calls into them through wrappers that refuse broken or disabled
// plug-ins and survive exceptions thrown inside them.
//
// The plug-in family has six kinds, each with an entry-point prefix and a
// table of entry points in slot order; the page decoder registers only the
// image decoders (kind bit 4) and drives them through the IDP_ interface of
// decoder/idp_records.h. See docs/architecture.md, "The plug-in manager".
//
// Threads: hosts decode on several threads at once. Every record has its own
// recursive lock, held while it loads, unloads, is destroyed or handles an
// exception; calls into a plug-in run outside that lock, are counted, and a
// plug-in is never unloaded while a call into it is in flight (the last call
// out unloads it). Initialise and Scan run once, before any decoding.
#pragma once

#include <cxxabi.h>
#include <sys/types.h>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "decoder/idp_records.h"
#include "decoder/plugin_manager/plugin_table.h"
#include "framework/reg_key_pair.h"

namespace platform {
class Module;
}

class PlugInManager;

// ---- the kinds ---------------------------------------------------------------

struct EntryPointSpec {
    const char* name;  // without the prefix: "OpenImage"
    bool required;
};

struct PlugInKind {
    unsigned bit;           // the kind's bit in a kind mask
    const char* prefix;     // "IDP": entry points are named IDP_<name>
    const char* className;  // "ID_PlugIn"
    const char* cacheKey;   // sub-key of the manager's root key: "InfoCache\\IDP"
    const EntryPointSpec* entryPoints;
    int entryPointCount;
    // Slots of the entry points every kind has (-1 when a kind lacks one).
    int initSlot, freeSlot, infoSlot, showDialogSlot, helpSlot, errorHandlerSlot;
};

// Kind bits.
enum : unsigned {
    PIK_ARCHIVE = 1,   // AMP, AM_PlugIn
    PIK_CAMERA = 2,    // DCP, DC_PlugIn
    PIK_DECODER = 4,   // IDP, ID_PlugIn
    PIK_ENCODER = 8,   // IEP, IE_PlugIn
    PIK_COMMAND = 16,  // CXP, CX_PlugIn
    PIK_PANE = 32,     // PXP, PX_PlugIn
    PIK_ALL = 255,
};

// The six kinds, by bit (1, 2, 4, 8, 16, 32).
const PlugInKind& KindOf(unsigned bit);
// The order in which Register makes records of the kinds of a mask.
inline constexpr unsigned kRegisterOrder[6] = {PIK_ARCHIVE, PIK_COMMAND, PIK_CAMERA,
                                               PIK_DECODER, PIK_ENCODER, PIK_PANE};
inline constexpr int kMaxEntryPoints = 20;

// Slots of the image-decoder kind's entry points.
enum IdpSlot : int {
    IDP_SLOT_Init,
    IDP_SLOT_Free,
    IDP_SLOT_GetPlugInInfo,
    IDP_SLOT_ShowPlugInDialog,
    IDP_SLOT_GetError,
    IDP_SLOT_OpenImage,
    IDP_SLOT_CloseImage,
    IDP_SLOT_GetImageInfo,
    IDP_SLOT_GetPageInfo,
    IDP_SLOT_PageDecode,
    IDP_SLOT_PageDecodeStart,
    IDP_SLOT_PageDecodeStep,
    IDP_SLOT_PageDecodeStop,
    IDP_SLOT_GetMetadata,
    IDP_SLOT_FreeMetadata,
    IDP_SLOT_GetAudio,
    IDP_SLOT_Help,
    IDP_SLOT_CreateView,
    IDP_SLOT_PreTranslateMessage,
    IDP_SLOT_ErrorHandler,
};

// Record flags.
enum : std::uint16_t {
    PIF_VALID = 0x0001,       // a plug-in of its kind; its information is known
    PIF_USABLE = 0x0002,      // cleared when the plug-in is disabled
    PIF_HAS_DIALOG = 0x0004,  // exports ShowPlugInDialog
    PIF_HAS_HELP = 0x0008,    // exports Help
};
inline constexpr std::uint16_t kNewOrderKey = 0x8000;

// Results of PlugIn::Load.
enum : int {
    PIL_OK = 0,
    PIL_NOT_LOADABLE = 1,   // the module could not be loaded
    PIL_ENTRY_MISSING = 2,  // a required entry point is missing
    PIL_INIT_FAILED = 3,    // Init answered non-zero
    PIL_INFO_FAILED = 4,    // GetPlugInInfo answered non-zero
};

// Signatures assumed for the two entry points every kind may have besides
// the IDP_ ones: both take the parent window (may be null).
using PlugInDialogFn = int32_t (*)(void* parentWindow);
using PlugInHelpFn = int32_t (*)(void* parentWindow);

// ---- a plug-in's information --------------------------------------------------

// An owned deep copy of a plug-in's information: the record, its format
// records, each format's extension list ("JPG\0JPEG\0\0", kept with its
// terminating empty string) and optional text. The pointers inside `info`
// and `formats` point into the copy. Never changed once made.
struct PlugInInfoCopy {
    IDP_PlugInInfo info{};
    std::vector<IDP_FormatInfo> formats;
    std::vector<std::string> extensionLists;
    std::vector<std::optional<std::string>> texts;

    PlugInInfoCopy() = default;
    PlugInInfoCopy(const PlugInInfoCopy&) = delete;
    PlugInInfoCopy& operator=(const PlugInInfoCopy&) = delete;

    // Points the record's and formats' pointers at the copy's own storage.
    void Link();
    // The extensions of a list, in order.
    static std::vector<std::string_view> Extensions(const std::string& list);
};

// Bounds for information a plug-in hands out (its pointers are followed).
inline constexpr int kMaxFormats = 256;
inline constexpr std::size_t kMaxExtensionListBytes = 4096;
inline constexpr std::size_t kMaxFormatTextBytes = 65536;

// A deep copy of `info`, or null when it is unusable (no record, a negative
// or too large format count, formats missing).
std::shared_ptr<PlugInInfoCopy> CopyPlugInInfo(const IDP_PlugInInfo* info);

// ---- the information cache ----------------------------------------------------

// The first block of a cache entry.
struct InfoCacheHeader {
    std::uint16_t orderKey = 0;
    std::uint16_t flags = 0;
    std::uint32_t fileSize = 0;
    std::uint64_t fileTime = 0;  // Windows file time: 100 ns units since 1601-01-01 UTC
    std::uint16_t version = IDP_INTERFACE_VERSION;
};

inline constexpr std::uint16_t kInfoCacheHeaderSize = 18;
inline constexpr std::uint16_t kInfoCacheInfoSize = 56;

// The bytes of a cache entry: the header block, then, when `info` is given,
// the information block and one block per format. Little-endian.
std::vector<std::uint8_t> EncodeInfoCache(const InfoCacheHeader& header,
                                          const PlugInInfoCopy* info);

struct DecodedInfoCache {
    bool haveHeader = false;  // a complete first block was found
    InfoCacheHeader header;
    bool complete = false;                 // every block the entry announces is whole
    std::shared_ptr<PlugInInfoCopy> info;  // when flag bit 0 is set and complete
};
// Reads a cache entry's bytes; never reads past them.
DecodedInfoCache DecodeInfoCache(const std::uint8_t* data, std::size_t size);

// A file's size (cut to 32 bits) and last-write time as Windows file time,
// from stat's st_mtim: (seconds + 11644473600) * 10^7 + nanoseconds / 100.
// 0 and 0 when the file cannot be examined.
struct FileStamp {
    std::uint32_t size = 0;
    std::uint64_t time = 0;
};
FileStamp StampOfFile(const std::string& path);
std::uint64_t WindowsFileTime(std::int64_t seconds, long nanoseconds);

// ---- records --------------------------------------------------------------------

// One plug-in file as a plug-in of one kind.
class PlugIn {
  public:
    PlugIn(PlugInManager& manager, const PlugInKind& kind, std::string path, FileStamp stamp);
    // Waits for calls in flight, unloads the module (after its Free entry
    // point) and frees the information copy.
    virtual ~PlugIn();
    PlugIn(const PlugIn&) = delete;
    PlugIn& operator=(const PlugIn&) = delete;

    // Loads the module, resolves the entry points, calls Init and copies the
    // information: PIL_OK or the failure (PIL_*). Under the record's lock.
    virtual int Load();
    // Calls Free through its wrapper, then frees the module and forgets the
    // entry points. With calls in flight the unload is left to the last one.
    virtual void Unload();
    virtual bool HasRequiredEntryPoints() const;
    virtual void ClearEntryPoints();
    virtual int32_t ShowPlugInDialog(void* parentWindow);
    virtual int32_t Help(void* parentWindow);
    // Writes the cache entry (named by the path) under `key`; true when the
    // registry took it.
    virtual bool WriteInfoCache(RegKeyPair& key);
    // Reads the cache entry; true when it is valid for the file as it is now
    // (then flags and information come from it). The order key is taken from
    // a complete first block in any case.
    virtual bool ReadInfoCache(RegKeyPair& key);
    virtual void FreeInfo();
    // Fills `buffer` (cut to `size`, always terminated) with: 0 the module's
    // file name, 1 the plug-in's name, 2 the principal extensions of its
    // formats upper-cased and separated by spaces, 3 the module's folder.
    virtual void GetText(int what, char* buffer, std::size_t size) const;
    // The module's icon: modules carry none, so always null (the report then
    // shows the host's warning icon).
    virtual void* GetIcon(bool large) const;

    // Wrappers every kind has.
    int32_t Init(const IDP_InitInfo* info);
    int32_t Free();
    int32_t GetPlugInInfo(IDP_PlugInInfo** info);
    int32_t ErrorHandler(int32_t* reportOption);

    // Calls entry point `slot` (type Fn) with `args`: -14 when the plug-in
    // is disabled or cannot be loaded, -4 when it lacks the entry point,
    // else its result; an exception inside it (with HandleExceptions on) is
    // handled and gives -14.
    template <class Fn, class... Args>
    int32_t Call(int slot, Args... args);

    const std::string& Path() const { return path_; }
    const PlugInKind& Kind() const { return kind_; }
    std::uint16_t OrderKey() const { return order_.load(); }
    void SetOrderKey(std::uint16_t key) { order_.store(key); }
    std::uint16_t Flags() const { return flags_.load(); }
    bool IsUsable() const { return (flags_.load() & PIF_USABLE) != 0; }
    bool IsValid() const { return (flags_.load() & PIF_VALID) != 0; }
    bool IsLoaded() const { return loaded_.load() != 0; }
    FileStamp Stamp() const { return {fileSize_, fileTime_}; }
    // The information copy (null until known); stays valid while held.
    std::shared_ptr<const PlugInInfoCopy> Info() const { return std::atomic_load(&info_); }
    // Clears flag bit 1: every wrapper answers -14 from now on.
    void Disable() { flags_.fetch_and(static_cast<std::uint16_t>(~PIF_USABLE)); }
    int CallsInFlight() const;
    std::recursive_mutex& Lock() const { return lock_; }

    // Handles an exception caught inside a call into the plug-in: asks its
    // ErrorHandler, reports, disables and unloads, rewrites the cache, as
    // the answer says. Under the record's lock; only while usable.
    void HandleException();

  protected:
    // The fields, in their documented order.
    std::string path_;
    std::unique_ptr<platform::Module> module_;
    std::atomic<std::uint16_t> order_{kNewOrderKey};
    std::atomic<std::uint16_t> flags_{PIF_USABLE};
    std::uint32_t fileSize_ = 0;
    std::uint64_t fileTime_ = 0;
    mutable std::recursive_mutex lock_;
    std::atomic<std::int32_t> loaded_{0};
    std::shared_ptr<const PlugInInfoCopy> info_;
    void* entryPoints_[kMaxEntryPoints] = {};

    PlugInManager& manager_;
    const PlugInKind& kind_;

  private:
    // Starts a call: 0 with the entry point in *address and the call
    // counted, or -14 / -4.
    int32_t Enter(int slot, void** address);
    // Ends a counted call; the last call out carries out a pending unload.
    void Leave();
    void UnloadNow();
    void FreeModule();
    bool HandlesExceptions() const;
    void Report();

    int inFlight_ = 0;  // guarded by lock_
    bool unloadPending_ = false;
    bool unloading_ = false;
    std::condition_variable_any idle_;
};

template <class Fn, class... Args>
int32_t PlugIn::Call(int slot, Args... args) {
    void* address = nullptr;
    const int32_t entered = Enter(slot, &address);
    if (entered != IDP_OK)
        return entered;
    struct Exit {
        PlugIn* plugIn;
        ~Exit() { plugIn->Leave(); }
    } exit{this};
    const Fn fn = reinterpret_cast<Fn>(address);
    if (!HandlesExceptions())
        return fn(args...);
    try {
        return fn(args...);
    } catch (abi::__forced_unwind&) {
        throw;  // a cancelled thread must go on unwinding
    } catch (...) {
        HandleException();
        return IDP_ERR_PLUGIN_UNUSABLE;
    }
}

// The records of the six kinds: the same operations, their own entry points.
class AM_PlugIn : public PlugIn {
  public:
    AM_PlugIn(PlugInManager& m, std::string path, FileStamp stamp)
        : PlugIn(m, KindOf(PIK_ARCHIVE), std::move(path), stamp) {}
};
class DC_PlugIn : public PlugIn {
  public:
    DC_PlugIn(PlugInManager& m, std::string path, FileStamp stamp)
        : PlugIn(m, KindOf(PIK_CAMERA), std::move(path), stamp) {}
};
class IE_PlugIn : public PlugIn {
  public:
    IE_PlugIn(PlugInManager& m, std::string path, FileStamp stamp)
        : PlugIn(m, KindOf(PIK_ENCODER), std::move(path), stamp) {}
};
class CX_PlugIn : public PlugIn {
  public:
    CX_PlugIn(PlugInManager& m, std::string path, FileStamp stamp)
        : PlugIn(m, KindOf(PIK_COMMAND), std::move(path), stamp) {}
};
class PX_PlugIn : public PlugIn {
  public:
    PX_PlugIn(PlugInManager& m, std::string path, FileStamp stamp)
        : PlugIn(m, KindOf(PIK_PANE), std::move(path), stamp) {}
};

// An image decoder, with a wrapper per IDP_ entry point.
class ID_PlugIn : public PlugIn {
  public:
    ID_PlugIn(PlugInManager& m, std::string path, FileStamp stamp)
        : PlugIn(m, KindOf(PIK_DECODER), std::move(path), stamp) {}

    int32_t OpenImage(const IDP_OpenParams* params, void** image) {
        return Call<IDP_OpenImageFn>(IDP_SLOT_OpenImage, params, image);
    }
    int32_t CloseImage(void* image) { return Call<IDP_CloseImageFn>(IDP_SLOT_CloseImage, image); }
    int32_t GetImageInfo(void* image, IDP_ImageInfo* info) {
        return Call<IDP_GetImageInfoFn>(IDP_SLOT_GetImageInfo, image, info);
    }
    int32_t GetPageInfo(void* image, int32_t page, IDP_PageInfo* info) {
        return Call<IDP_GetPageInfoFn>(IDP_SLOT_GetPageInfo, image, page, info);
    }
    int32_t PageDecode(void* image, const IDP_DecodeParams* params, IDP_DecodeResult* result) {
        return Call<IDP_PageDecodeFn>(IDP_SLOT_PageDecode, image, params, result);
    }
    // Whether one of its formats lists `extension` (without dot; any case).
    bool ListsExtension(std::string_view extension) const;
};

// ---- the manager -----------------------------------------------------------------

inline constexpr const char* kPlugInsKey = "Software\\ZYN Systems\\PlugIns";

class PlugInManager {
  public:
    // Empty tables; the registry keys opened (user's then machine's for
    // reading, machine's then user's for writing); "HandleExceptions" read.
    PlugInManager();
    // Destroys every record: modules freed after their Free entry point.
    ~PlugInManager();
    PlugInManager(const PlugInManager&) = delete;
    PlugInManager& operator=(const PlugInManager&) = delete;

    // `modulePath` is the host module's own file (the page decoder's, found
    // with dladdr): the plug-in folder is its folder unless "PIFolder" under
    // the root key names another (relative to the module's folder when not
    // absolute). The two host texts are cut to 39 and 35 characters.
    void Initialise(const std::string& modulePath, const char* hostText, const char* hostName,
                    int hostKind, int reportOption);

    // Registers every *.ZPL file of the plug-in folder (any case) as a
    // plug-in of each kind in `kindMask`, except the host module's own
    // file; renumbers; returns the number of records added. The current
    // directory is never changed.
    int Scan(unsigned kindMask);
    // Registers one file: a path, or a name in the plug-in folder. 1 when a
    // record was kept.
    int Register(const std::string& file, unsigned kindMask);

    // The decoder that opens the file of `params`: `preferred` first, then
    // the decoders listing its extension (table order), then every other
    // loaded usable decoder. The image handle goes to *image, or is closed
    // at once when `image` is null. Null when none opens it.
    ID_PlugIn* FindDecoder(const IDP_OpenParams* params, ID_PlugIn* preferred, void** image);

    // Writes the cache entry of every registered record of the kinds.
    void RewriteInfoCache(unsigned kindMask);

    // The records of a kind (sorted), and every record in registration order.
    std::vector<PlugIn*> RecordsOf(unsigned kindBit) const;
    const STable<ID_PlugIn>& Decoders() const { return idp_; }
    const STable<PlugIn>& AllRecords() const { return all_; }

    const std::string& PlugInFolder() const { return pluginFolder_; }
    const IDP_InitInfo& InitInfo() const { return initInfo_; }
    bool HandlesExceptions() const { return handleExceptions_ != 0; }
    void SetHandleExceptions(bool on) { handleExceptions_ = on ? 1 : 0; }
    int ReportOption() const { return reportOption_; }
    RegKeyPair& RootKey() { return *root_; }
    RegKeyPair& CacheKey(unsigned kindBit);

  private:
    PlugIn* MakeRecord(unsigned kindBit, const std::string& path, FileStamp stamp);
    void Keep(PlugIn* record);
    void Renumber();

    // The fields, in their documented order.
    STable<AM_PlugIn> amp_;
    STable<CX_PlugIn> cxp_;
    STable<DC_PlugIn> dcp_;
    STable<ID_PlugIn> idp_;
    STable<IE_PlugIn> iep_;
    STable<PX_PlugIn> pxp_;
    STable<PlugIn> all_{false};
    std::unique_ptr<RegKeyPair> root_;
    std::unique_ptr<RegKeyPair> cacheKeys_[6];  // by kind, bits 1 .. 32
    std::string moduleInstance_;
    IDP_InitInfo initInfo_{};
    std::uint8_t handleExceptions_ = 1;
    std::uint8_t reportOption_ = 0;
    std::string pluginFolder_;  // with the separator appended
    // The host module's own file, never registered.
    dev_t ownDevice_ = 0;
    ino_t ownInode_ = 0;
    bool haveOwnFile_ = false;
};

// ---- the module's manager ------------------------------------------------------

// The manager of this module (the page decoder): made on first use,
// destroyed when the module is unloaded.
PlugInManager& ModulePlugInManager();

// The page decoder's first-call step of IDP_Init, once per process however
// many threads call it: initialises ModulePlugInManager() with the module's
// own file `modulePath`, the host texts of `hostInfo` (may be null), host
// kind 1 and report option 0, then scans for image decoders (mask 4).
// Returns the manager.
PlugInManager& InitialiseModulePlugIns(const std::string& modulePath, const IDP_InitInfo* hostInfo);

// Texts of the manager's reports (string 2511 and the error dialog).
namespace plugin_manager_strings {
// Debug report: the second host text and the plug-in's file name.
inline constexpr const char* kDebugReport =
    "%s: an error inside the plug-in %s was caught; the plug-in's work was not done.";
inline constexpr const char* kDialogCaption = "Plug-in Error";
// Dialog text: the second host text.
inline constexpr const char* kDialogText =
    "An error occurred inside this plug-in while %s was using it. Choose OK to stop using "
    "the plug-in, or Cancel to go on using it.";
inline constexpr const char* kDialogRemember = "Do not use this plug-in again";
inline constexpr int kDebugReportId = 2511;
}  // namespace plugin_manager_strings
