// A plug-in record: loading, unloading, the call wrappers' bookkeeping,
// exception handling and the record's cache entry.
#include <cstdio>
#include <cstring>
#include <string>

#include "decoder/plugin_manager/plugin_manager.h"
#include "platform/ascii.h"
#include "platform/debug_output.h"
#include "platform/module.h"
#include "platform/plugin_error_report.h"

using platform::DebugOutput;

// Loads a plug-in module on first use, finds its entry points by prefixed name, runs its Init and
// keeps a deep copy of its information, or takes that information from the cache entry without
// loading while the file's size and time still match. Calls into the plug-in count in inFlight_
// between Enter and Leave, under the recursive lock_. An Unload made while calls run is deferred
// to the last Leave, and the destructor waits for the count to reach zero. The information is
// swapped with atomic_store, so Info() can read it without the lock. HandleException lets the
// plug-in's ErrorHandler decide whether to report it, disable it, unload it and rewrite the cache.
PlugIn::PlugIn(PlugInManager& manager, const PlugInKind& kind, std::string path, FileStamp stamp)
    : path_(std::move(path)),
      fileSize_(stamp.size),
      fileTime_(stamp.time),
      manager_(manager),
      kind_(kind) {}

PlugIn::~PlugIn() {
    // The wait releases lock_ while it blocks, so Leave can take it, drop the count and notify
    // idle_.
    std::unique_lock<std::recursive_mutex> lock(lock_);
    // The host ends its calls before it unloads the module that owns the
    // manager; a call still running in another thread is waited for.
    idle_.wait(lock, [this] { return inFlight_ == 0; });
    // UnloadNow calls the plug-in's Free before the module goes; FreeInfo then drops the
    // information copy.
    UnloadNow();
    FreeInfo();
}

bool PlugIn::HandlesExceptions() const {
    return manager_.HandlesExceptions();
}

// Returns PIL_OK or the PIL_ code of the failing step. After any failure past loading the module,
// the entry points are cleared and the module is freed, so the record is back to unloaded.
int PlugIn::Load() {
    std::lock_guard<std::recursive_mutex> lock(lock_);
    if (!module_ || !module_->IsLoaded()) {
        DebugOutput::Printf("PIM: Loading %s\n", path_.c_str());
        auto module = std::make_unique<platform::Module>();
        // Dependencies are found through the module's own run path (its
        // folder first, $ORIGIN); the loader's search cannot be changed per
        // call.
        if (!module->Load(path_)) {
            if (!module->Error().empty()) {
                DebugOutput::Printf("PIM: LoadLibrary failed on %s : %s\n", path_.c_str(),
                                    module->Error().c_str());
            } else {
                DebugOutput::Printf("PIM: LoadLibrary failed on %s\n", path_.c_str());
            }
            return PIL_NOT_LOADABLE;
        }
        module_ = std::move(module);
    }
    // Entry points are missing on a first load and after any unload. When they are still resolved
    // and information is held, the plug-in is not called again.
    if (!HasRequiredEntryPoints()) {
        const std::string prefix = std::string(kind_.prefix) + "_";
        for (int i = 0; i < kind_.entryPointCount; ++i) {
            // For a decoder, prefix "IDP" and name "OpenImage" give the symbol "IDP_OpenImage";
            // optional names may resolve to null.
            const std::string name = prefix + kind_.entryPoints[i].name;
            entryPoints_[i] = module_->Symbol(name.c_str());
        }
        if (!HasRequiredEntryPoints()) {
            ClearEntryPoints();
            FreeModule();
            return PIL_ENTRY_MISSING;
        }
        const auto init = reinterpret_cast<IDP_InitFn>(entryPoints_[kind_.initSlot]);
        int32_t initResult = IDP_ERR_FAILED;
        if (HandlesExceptions()) {
            try {
                initResult = init(&manager_.InitInfo());
            } catch (abi::__forced_unwind&) {
                throw;
            } catch (...) {
                initResult = IDP_ERR_FAILED;  // an Init that throws has failed
            }
        } else {
            initResult = init(&manager_.InitInfo());
        }
        if (initResult != 0) {
            ClearEntryPoints();
            FreeModule();
            return PIL_INIT_FAILED;
        }
        std::uint16_t set = PIF_VALID;
        if (kind_.showDialogSlot >= 0 && entryPoints_[kind_.showDialogSlot] != nullptr)
            set |= PIF_HAS_DIALOG;
        if (kind_.helpSlot >= 0 && entryPoints_[kind_.helpSlot] != nullptr)
            set |= PIF_HAS_HELP;
        // OR-ed in, so bits already held in flags_ stay set.
        flags_.fetch_or(set);
        FreeInfo();  // the copy from the cache; the plug-in's own comes next
    } else if (Info() != nullptr) {
        loaded_.store(1);
        return PIL_OK;
    }
    const auto getInfo = reinterpret_cast<IDP_GetPlugInInfoFn>(entryPoints_[kind_.infoSlot]);
    IDP_PlugInInfo* info = nullptr;
    int32_t infoResult = IDP_ERR_FAILED;
    if (HandlesExceptions()) {
        try {
            infoResult = getInfo(&info);
        } catch (abi::__forced_unwind&) {
            throw;
        } catch (...) {
            infoResult = IDP_ERR_FAILED;
        }
    } else {
        infoResult = getInfo(&info);
    }
    // CopyPlugInInfo also returns null for a bad record (negative or too many formats, or formats
    // missing), which counts as PIL_INFO_FAILED like a non-zero result.
    std::shared_ptr<PlugInInfoCopy> copy = infoResult == 0 ? CopyPlugInInfo(info) : nullptr;
    if (copy == nullptr) {
        ClearEntryPoints();
        FreeModule();
        return PIL_INFO_FAILED;
    }
    std::atomic_store(&info_, std::shared_ptr<const PlugInInfoCopy>(std::move(copy)));
    loaded_.store(1);
    return PIL_OK;
}

void PlugIn::FreeModule() {
    loaded_.store(0);
    if (module_) {
        module_->Unload();
        module_.reset();
    }
}

void PlugIn::Unload() {
    std::lock_guard<std::recursive_mutex> lock(lock_);
    if (unloading_)
        return;
    if (inFlight_ > 0) {
        // The Leave that brings inFlight_ to zero runs UnloadNow.
        unloadPending_ = true;  // the last call out unloads
        return;
    }
    UnloadNow();
}

void PlugIn::UnloadNow() {
    unloadPending_ = false;
    if (!module_ || !module_->IsLoaded())
        return;
    // Set across the Free call, so its Enter does not reload the module and its Leave does not
    // start a second UnloadNow.
    unloading_ = true;
    // Through the wrapper: a disabled plug-in's Free is not called, and an
    // exception inside Free is handled like any other.
    if (kind_.freeSlot >= 0)
        Free();
    loaded_.store(0);
    DebugOutput::Printf("PIM: Unloading %s\n", path_.c_str());
    FreeModule();
    ClearEntryPoints();
    unloading_ = false;
}

bool PlugIn::HasRequiredEntryPoints() const {
    for (int i = 0; i < kind_.entryPointCount; ++i) {
        // Only required slots count; optional ones may stay null.
        if (kind_.entryPoints[i].required && entryPoints_[i] == nullptr)
            return false;
    }
    return true;
}

void PlugIn::ClearEntryPoints() {
    for (void*& address : entryPoints_)
        address = nullptr;
}

int32_t PlugIn::ShowPlugInDialog(void* parentWindow) {
    // A slot below zero means the kind has no such entry point; the module is not loaded for it.
    if (kind_.showDialogSlot < 0)
        return IDP_ERR_ENTRY_MISSING;
    return Call<PlugInDialogFn>(kind_.showDialogSlot, parentWindow);
}

int32_t PlugIn::Help(void* parentWindow) {
    if (kind_.helpSlot < 0)
        return IDP_ERR_ENTRY_MISSING;
    return Call<PlugInHelpFn>(kind_.helpSlot, parentWindow);
}

int32_t PlugIn::Init(const IDP_InitInfo* info) {
    return Call<IDP_InitFn>(kind_.initSlot, info);
}

int32_t PlugIn::Free() {
    return Call<IDP_FreeFn>(kind_.freeSlot);
}

int32_t PlugIn::GetPlugInInfo(IDP_PlugInInfo** info) {
    return Call<IDP_GetPlugInInfoFn>(kind_.infoSlot, info);
}

int32_t PlugIn::ErrorHandler(int32_t* reportOption) {
    return Call<IDP_ErrorHandlerFn>(kind_.errorHandlerSlot, reportOption);
}

// Written as a binary value named by the module path. Information is encoded only when flags hold
// PIF_VALID and a copy exists. True only on ERROR_SUCCESS.
bool PlugIn::WriteInfoCache(RegKeyPair& key) {
    InfoCacheHeader header;
    header.orderKey = OrderKey();
    header.flags = Flags();
    header.fileSize = fileSize_;
    header.fileTime = fileTime_;
    const std::shared_ptr<const PlugInInfoCopy> info = Info();
    const std::vector<std::uint8_t> bytes = EncodeInfoCache(header, info.get());
    return key.WriteBinaryValue(path_.c_str(), bytes.data(), static_cast<DWORD>(bytes.size())) ==
           platform::ERROR_SUCCESS;
}

// The order key is taken even from a stale entry. Flags and information are taken only when size
// and time match, the version is at least IDP_INTERFACE_VERSION and decoding completed. A file
// rewritten with the same size but a new time returns false and leaves info_ unchanged.
bool PlugIn::ReadInfoCache(RegKeyPair& key) {
    const std::optional<std::vector<BYTE>> bytes = key.ReadBinaryValue(path_.c_str());
    if (!bytes)
        return false;
    const DecodedInfoCache decoded = DecodeInfoCache(bytes->data(), bytes->size());
    if (!decoded.haveHeader)
        return false;
    SetOrderKey(decoded.header.orderKey);
    if (decoded.header.fileSize != fileSize_ || decoded.header.fileTime != fileTime_ ||
        decoded.header.version < IDP_INTERFACE_VERSION || !decoded.complete) {
        return false;
    }
    flags_.store(decoded.header.flags);
    std::atomic_store(&info_, std::shared_ptr<const PlugInInfoCopy>(decoded.info));
    return true;
}

void PlugIn::FreeInfo() {
    std::atomic_store(&info_, std::shared_ptr<const PlugInInfoCopy>());
}

// what selects: 0 file name, 1 plug-in name, 2 the upper-cased extensions, 3 the folder with its
// trailing slash. Any other value, or missing information, gives an empty text. The buffer always
// ends with a NUL.
void PlugIn::GetText(int what, char* buffer, std::size_t size) const {
    if (buffer == nullptr || size == 0)
        return;
    std::string text;
    switch (what) {
        case 0:
            text = std::string(FileNameOf(path_));
            break;
        case 1:
            if (auto info = Info())
                text = info->info.name;
            break;
        case 2:
            if (auto info = Info()) {
                for (const IDP_FormatInfo& format : info->formats) {
                    const std::string extension = platform::ascii::Upper(
                        std::string(format.extension, strnlen(format.extension, 8)));
                    const std::size_t more = (text.empty() ? 0 : 1) + extension.size();
                    // With size 8 and "jpg", "png", "gif": "JPG" needs 3, " PNG" brings 7 (at most
                    // 7), and " GIF" would need 11, so the result is "JPG PNG".
                    if (text.size() + more > size - 1)
                        break;  // stops when the buffer is full
                    if (!text.empty())
                        text.push_back(' ');
                    text += extension;
                }
            }
            break;
        case 3: {
            const std::size_t cut = path_.find_last_of('/');
            text = cut == std::string::npos ? std::string() : path_.substr(0, cut + 1);
            break;
        }
        default:
            break;
    }
    const std::size_t n = std::min(text.size(), size - 1);
    std::memcpy(buffer, text.data(), n);
    buffer[n] = '\0';
}

void* PlugIn::GetIcon(bool) const {
    return nullptr;
}

int PlugIn::CallsInFlight() const {
    std::lock_guard<std::recursive_mutex> lock(lock_);
    return inFlight_;
}

// Usability is checked first without the lock, then again under it, since Disable may run in
// between. Unless unloading, an unloaded module is loaded here. Every IDP_OK raises inFlight_ and
// must be matched by one Leave.
int32_t PlugIn::Enter(int slot, void** address) {
    if (!IsUsable())
        return IDP_ERR_PLUGIN_UNUSABLE;
    std::lock_guard<std::recursive_mutex> lock(lock_);
    if (!IsUsable())
        return IDP_ERR_PLUGIN_UNUSABLE;
    if (!IsLoaded() && !unloading_ && Load() != PIL_OK)
        return IDP_ERR_PLUGIN_UNUSABLE;
    if (slot < 0 || slot >= kind_.entryPointCount || entryPoints_[slot] == nullptr)
        return IDP_ERR_ENTRY_MISSING;
    *address = entryPoints_[slot];
    ++inFlight_;
    return IDP_OK;
}

void PlugIn::Leave() {
    std::lock_guard<std::recursive_mutex> lock(lock_);
    // The last call out wakes a waiting destructor and runs a deferred unload, unless UnloadNow is
    // already running.
    if (--inFlight_ == 0) {
        idle_.notify_all();
        if (unloadPending_ && !unloading_)
            UnloadNow();
    }
}

// Answer bits: 1 reports, 4 disables and unloads, 2 also rewrites every kind's cache. With no
// handler, or a handler that throws, the answer is 1. Only the low byte counts, so 0x105 gives 5:
// report, then disable. The handler is called directly, outside Enter and Leave.
void PlugIn::HandleException() {
    std::lock_guard<std::recursive_mutex> lock(lock_);
    if (!IsUsable())
        return;
    // 1. Ask the plug-in: the low byte of its ErrorHandler's answer.
    int answer = 1;
    void* handler = kind_.errorHandlerSlot >= 0 ? entryPoints_[kind_.errorHandlerSlot] : nullptr;
    if (handler != nullptr) {
        int32_t option = manager_.ReportOption();
        try {
            answer = reinterpret_cast<IDP_ErrorHandlerFn>(handler)(&option) & 0xFF;
        } catch (abi::__forced_unwind&) {
            throw;
        } catch (...) {
            answer = 1;
        }
    }
    // 2. Report.
    if (answer & 1)
        Report();
    // 3. Disable.
    if (answer & 4) {
        Disable();
        Unload();
    }
    // 4. Disable and remember.
    if (answer & 2) {
        Disable();
        Unload();
        manager_.RewriteInfoCache(PIK_ALL);
    }
}

void PlugIn::Report() {
    namespace s = plugin_manager_strings;
    const char* hostName = manager_.InitInfo().hostName;
    char title[260];
    GetText(0, title, sizeof title);
    // A non-zero report option writes one debug line instead of showing the dialog.
    if (manager_.ReportOption() != 0) {
        char line[512];
        std::snprintf(line, sizeof line, s::kDebugReport, hostName, title);
        DebugOutput::Write(line);
        return;
    }
    platform::PluginErrorReport report;
    report.pluginPath = path_;
    char text[512];
    std::snprintf(text, sizeof text, s::kDialogText, hostName);
    report.text = text;
    report.caption = s::kDialogCaption;
    report.rememberText = s::kDialogRemember;
    report.icon = GetIcon(true);
    const platform::PluginErrorAnswer answer = platform::ReportPluginError(report);
    // OK disables and unloads; with "remember" ticked the cache is rewritten so the disable is
    // kept.
    if (answer.button == platform::IDOK) {
        Disable();
        Unload();
        if (answer.remember)
            manager_.RewriteInfoCache(PIK_ALL);
    }
}

// ASCII case-insensitive match against every extension of every format; false when no information
// is held.
bool ID_PlugIn::ListsExtension(std::string_view extension) const {
    const std::shared_ptr<const PlugInInfoCopy> info = Info();
    if (!info)
        return false;
    for (const std::string& list : info->extensionLists) {
        for (std::string_view listed : PlugInInfoCopy::Extensions(list)) {
            if (platform::ascii::EqualsNoCase(listed, extension))
                return true;
        }
    }
    return false;
}
