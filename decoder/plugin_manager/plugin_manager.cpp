// The plug-in manager: its registry keys, the scan of the plug-in folder,
// registration from the information cache, the choice of a decoder and the
// module's own manager.
#include "decoder/plugin_manager/plugin_manager.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <unordered_set>

#include "framework/plugin_module.h"
#include "platform/files.h"
#include "platform/registry.h"

namespace {

// Index of a kind bit among 1, 2, 4, 8, 16, 32.
int KindIndex(unsigned bit) {
    // Counts the right shifts needed to reach 1, so 1 gives 0, 8 gives 3 and 32 gives 5; 0 also
    // gives 0.
    int index = 0;
    while (bit > 1) {
        bit >>= 1;
        ++index;
    }
    return index;
}

// Copies `text` into a fixed text field, cut to size - 1 and terminated.
template <std::size_t N>
void CopyText(char (&field)[N], const char* text) {
    // Zeroing the whole field first means the strncpy below always leaves a terminator, since it
    // copies at most N - 1 bytes; a null text leaves the field empty.
    std::memset(field, 0, N);
    if (text != nullptr)
        std::strncpy(field, text, N - 1);
}

// Keeps the trailing slash, so "/opt/pd/decoder.so" gives "/opt/pd/"; a path with no slash gives
// an empty string.
std::string FolderOf(const std::string& path) {
    const std::size_t cut = path.find_last_of('/');
    return cut == std::string::npos ? std::string() : path.substr(0, cut + 1);
}

}  // namespace

PlugInManager::PlugInManager() {
    using namespace platform;
    root_ = std::make_unique<RegKeyPair>(kPlugInsKey, HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE,
                                         HKEY_LOCAL_MACHINE, HKEY_CURRENT_USER);
    // Bits 1 to 32 map through KindIndex to slots 0 to 5, the same mapping CacheKey uses to find a
    // kind's key.
    for (unsigned bit = 1; bit <= PIK_PANE; bit <<= 1)
        cacheKeys_[KindIndex(bit)] = std::make_unique<RegKeyPair>(*root_, KindOf(bit).cacheKey);
    initInfo_.hostKind = 1;
    // One byte: a value that is missing or longer (a 4-byte number) leaves
    // exception handling on.
    BYTE option = 0;
    DWORD size = 1;
    if (root_->ReadValue("HandleExceptions", &option, &size) == ERROR_SUCCESS && size == 1)
        handleExceptions_ = option;
}

PlugInManager::~PlugInManager() {
    // Records first, while the registry keys they may rewrite still exist.
    all_.Clear();
    // The kind tables own their records through Table's default ownsItems of true, while all_ was
    // built with false, so the deletes happen in these calls and all_ has already let go of its
    // pointers.
    pxp_.Clear();
    iep_.Clear();
    idp_.Clear();
    dcp_.Clear();
    cxp_.Clear();
    amp_.Clear();
}

void PlugInManager::Initialise(const std::string& modulePath, const char* hostText,
                               const char* hostName, int hostKind, int reportOption) {
    // Any non-zero host kind is stored as 1.
    initInfo_.hostKind = hostKind != 0 ? 1 : 0;
    CopyText(initInfo_.hostText, hostText);
    CopyText(initInfo_.hostName, hostName);
    moduleInstance_ = modulePath;
    reportOption_ = static_cast<std::uint8_t>(reportOption);
    struct stat st;
    // Device and inode identify the host module's file, so Scan can skip it even when it is
    // reached by another name or link.
    haveOwnFile_ = !modulePath.empty() && ::stat(modulePath.c_str(), &st) == 0;
    if (haveOwnFile_) {
        ownDevice_ = st.st_dev;
        ownInode_ = st.st_ino;
    }

    std::string folder = FolderOf(modulePath);
    char buffer[260] = {};
    DWORD size = sizeof buffer;
    DWORD type = platform::REG_NONE;
    // Only a string value is accepted, and the last byte is forced to a terminator because the
    // value read may fill the buffer; a relative name such as "plugins" is joined to the module's
    // folder.
    if (root_->ReadValue("PIFolder", buffer, &size, &type) == platform::ERROR_SUCCESS &&
        (type == platform::REG_SZ || type == platform::REG_EXPAND_SZ)) {
        buffer[sizeof buffer - 1] = '\0';
        const std::string named(buffer);
        if (!named.empty())
            folder = named[0] == '/' ? named : platform::JoinPath(folder, named);
    }
    // Enumerated by absolute path: the current directory is never changed.
    if (!folder.empty() && folder[0] != '/') {
        char cwd[4096];
        if (::getcwd(cwd, sizeof cwd) != nullptr)
            folder = platform::JoinPath(cwd, folder);
    }
    pluginFolder_ = plugin_module::WithSeparator(folder);
}

int PlugInManager::Scan(unsigned kindMask) {
    // One file can yield a record for each kind in the mask, so the result counts records, not
    // files.
    const int before = all_.Count();
    for (const std::string& path : plugin_module::ModuleFiles(pluginFolder_, "*.ZPL")) {
        if (haveOwnFile_) {
            struct stat st;
            if (::stat(path.c_str(), &st) == 0 && st.st_dev == ownDevice_ &&
                st.st_ino == ownInode_) {
                continue;  // the host module itself
            }
        }
        Register(path, kindMask);
    }
    Renumber();
    return all_.Count() - before;
}

void PlugInManager::Renumber() {
    for (unsigned bit : kRegisterOrder) {
        const std::vector<PlugIn*> table = RecordsOf(bit);
        // Only archives, decoders and encoders get their table position as order key (three
        // decoders get 0, 1, 2); every other kind gets kNewOrderKey.
        const bool numbered = bit == PIK_ARCHIVE || bit == PIK_DECODER || bit == PIK_ENCODER;
        for (std::size_t i = 0; i < table.size(); ++i)
            table[i]->SetOrderKey(numbered ? static_cast<std::uint16_t>(i) : kNewOrderKey);
    }
}

// Any bit other than the five named ones, including PIK_PANE, makes a pane record.
PlugIn* PlugInManager::MakeRecord(unsigned kindBit, const std::string& path, FileStamp stamp) {
    switch (kindBit) {
        case PIK_ARCHIVE:
            return new AM_PlugIn(*this, path, stamp);
        case PIK_CAMERA:
            return new DC_PlugIn(*this, path, stamp);
        case PIK_DECODER:
            return new ID_PlugIn(*this, path, stamp);
        case PIK_ENCODER:
            return new IE_PlugIn(*this, path, stamp);
        case PIK_COMMAND:
            return new CX_PlugIn(*this, path, stamp);
        default:
            return new PX_PlugIn(*this, path, stamp);
    }
}

int PlugInManager::Register(const std::string& file, unsigned kindMask) {
    // A name containing a slash is used as given only when that file exists; anything else is
    // taken as relative to the plug-in folder.
    const std::string path = file.find('/') != std::string::npos && platform::FileExists(file)
                                 ? file
                                 : platform::JoinPath(pluginFolder_, file);
    const FileStamp stamp = StampOfFile(path);
    // One slot per entry of kRegisterOrder; mask bits above 32 match no entry and are ignored.
    PlugIn* made[6] = {};
    int count = 0;
    for (unsigned bit : kRegisterOrder) {
        if ((kindMask & bit) == 0)
            continue;
        PlugIn* record = MakeRecord(bit, path, stamp);
        RegKeyPair& key = CacheKey(bit);
        // On a cache miss the module is loaded to learn its information; only PIL_OK and
        // PIL_ENTRY_MISSING outcomes are cached, so other failures are loaded again at the next
        // registration.
        if (!record->ReadInfoCache(key)) {
            const int loaded = record->Load();
            if (loaded == PIL_OK || loaded == PIL_ENTRY_MISSING)
                record->WriteInfoCache(key);
        }
        made[count++] = record;
    }
    bool kept = false;
    // A valid record is kept but unloaded, leaving its module out of memory until it is next
    // called; invalid records are deleted here.
    for (int i = 0; i < count; ++i) {
        PlugIn* record = made[i];
        if (record->IsValid()) {
            Keep(record);
            record->Unload();
            kept = true;
        } else {
            delete record;
        }
    }
    // This is 1 whether one kind or several were kept.
    return kept ? 1 : 0;
}

void PlugInManager::Keep(PlugIn* record) {
    // all_ keeps registration order, while the kind's own table inserts in sorted position.
    all_.Append(record);
    switch (record->Kind().bit) {
        case PIK_ARCHIVE:
            amp_.Insert(static_cast<AM_PlugIn*>(record));
            break;
        case PIK_CAMERA:
            dcp_.Insert(static_cast<DC_PlugIn*>(record));
            break;
        case PIK_DECODER:
            idp_.Insert(static_cast<ID_PlugIn*>(record));
            break;
        case PIK_ENCODER:
            iep_.Insert(static_cast<IE_PlugIn*>(record));
            break;
        case PIK_COMMAND:
            cxp_.Insert(static_cast<CX_PlugIn*>(record));
            break;
        default:
            pxp_.Insert(static_cast<PX_PlugIn*>(record));
            break;
    }
}

std::vector<PlugIn*> PlugInManager::RecordsOf(unsigned kindBit) const {
    // The pointers are copied, so callers get a snapshot that later inserts do not change.
    auto list = [](const auto& table) { return std::vector<PlugIn*>(table.begin(), table.end()); };
    switch (kindBit) {
        case PIK_ARCHIVE:
            return list(amp_);
        case PIK_CAMERA:
            return list(dcp_);
        case PIK_DECODER:
            return list(idp_);
        case PIK_ENCODER:
            return list(iep_);
        case PIK_COMMAND:
            return list(cxp_);
        default:
            return list(pxp_);
    }
}

RegKeyPair& PlugInManager::CacheKey(unsigned kindBit) {
    return *cacheKeys_[KindIndex(kindBit)];
}

void PlugInManager::RewriteInfoCache(unsigned kindMask) {
    // all_ holds records of every kind, so the mask filters them by their own bit.
    for (PlugIn* record : all_) {
        if ((kindMask & record->Kind().bit) != 0)
            record->WriteInfoCache(CacheKey(record->Kind().bit));
    }
}

ID_PlugIn* PlugInManager::FindDecoder(const IDP_OpenParams* params, ID_PlugIn* preferred,
                                      void** image) {
    if (params == nullptr)
        return nullptr;
    // The extension is the text after the last dot, so "scan.tif" gives "tif"; with no dot it
    // stays empty and step 2 is skipped.
    std::string extension;
    if (params->path != nullptr) {
        const char* dot = std::strrchr(params->path, '.');
        if (dot != nullptr)
            extension = dot + 1;
    }
    // Recording each attempt stops a decoder that failed in one step from being opened again in a
    // later step.
    std::unordered_set<ID_PlugIn*> tried;
    auto tryOne = [&](ID_PlugIn* decoder) -> bool {
        tried.insert(decoder);
        void* handle = nullptr;
        // Any result other than IDP_OK counts as a refusal, including -14 for a disabled plug-in
        // and -4 for a missing entry point.
        if (decoder->OpenImage(params, &handle) != IDP_OK)
            return false;
        // With an image pointer the caller receives the open handle; without one the open is only
        // a probe and the handle is closed at once.
        if (image != nullptr)
            *image = handle;
        else
            decoder->CloseImage(handle);
        return true;
    };
    auto alreadyTried = [&](ID_PlugIn* decoder) { return tried.count(decoder) != 0; };
    // 1. The preferred decoder.
    if (preferred != nullptr && tryOne(preferred))
        return preferred;
    // 2. The decoders that list the extension, in table order.
    if (!extension.empty()) {
        for (ID_PlugIn* decoder : idp_) {
            // Info() must be present because ListsExtension reads the format records; this step
            // does not require IsLoaded, so a decoder known only from the cache can still be tried
            // here.
            if (decoder->IsUsable() && decoder->Info() != nullptr &&
                decoder->ListsExtension(extension) && !alreadyTried(decoder) && tryOne(decoder)) {
                return decoder;
            }
        }
    }
    // 3. Every other usable decoder that is loaded now.
    for (ID_PlugIn* decoder : idp_) {
        // Unlike step 2, this step requires IsLoaded, so a decoder not loaded now is reached only
        // through its extension list.
        if (decoder->IsUsable() && decoder->IsLoaded() && !alreadyTried(decoder) &&
            tryOne(decoder)) {
            return decoder;
        }
    }
    return nullptr;
}

// ---- the module's manager --------------------------------------------------------

PlugInManager& ModulePlugInManager() {
    // A function-local static is constructed once, and C++ makes that construction safe when
    // several threads call this at the same time.
    static PlugInManager manager;
    return manager;
}

PlugInManager& InitialiseModulePlugIns(const std::string& modulePath,
                                       const IDP_InitInfo* hostInfo) {
    // Later calls skip the lambda, so their modulePath and hostInfo are ignored and the manager is
    // returned without rescanning.
    static std::once_flag once;
    PlugInManager& manager = ModulePlugInManager();
    std::call_once(once, [&] {
        // The extra byte keeps the copy terminated when the host's field is full; sizeof does not
        // evaluate hostInfo, so a null hostInfo is allowed here.
        char hostText[sizeof hostInfo->hostText + 1] = {};
        char hostName[sizeof hostInfo->hostName + 1] = {};
        if (hostInfo != nullptr) {
            std::memcpy(hostText, hostInfo->hostText, sizeof hostInfo->hostText);
            std::memcpy(hostName, hostInfo->hostName, sizeof hostInfo->hostName);
        }
        manager.Initialise(modulePath, hostText, hostName, 1, 0);
        // Only image decoders are registered, matching the mask of 4.
        manager.Scan(PIK_DECODER);
    });
    return manager;
}
