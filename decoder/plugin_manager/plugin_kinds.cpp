// The six plug-in kinds: prefix, record class, cache key and entry points in
// slot order (required ones marked).
#include <cstdlib>

#include "decoder/plugin_manager/plugin_manager.h"

namespace {

// Describes each of the six plug-in kinds as one row: its bit, the prefix that entry point names
// are built from, its record class, its cache key, its entry point list and the slots of Init,
// Free, GetPlugInInfo, ShowPlugInDialog, Help and ErrorHandler. A slot is an index into the kind's
// list, so each row's six numbers must match where those names stand in its list; PlugIn::Load and
// the call wrappers index entryPoints_ with them. KindOf maps a bit to its row.
constexpr EntryPointSpec kArchive[] = {
    {"Init", true},
    {"Free", false},
    {"GetPlugInInfo", true},
    {"GetError", false},
    {"ShowPlugInDialog", false},
    {"OpenArchive", true},
    {"CloseArchive", true},
    {"GetArchiveInfo", true},
    {"FileDecode", true},
    {"FileDecodeStart", false},
    {"FileDecodeStep", false},
    {"FileDecodeStop", false},
    {"CreateArchive", false},
    {"DeleteFiles", false},
    {"AddFiles", false},
    {"RenameFiles", false},
    {"GetDefaultAddParams", false},
    {"ShowAddParamsDialog", false},
    {"Help", false},
    {"ErrorHandler", false},
};

// ShowPlugInDialog comes before GetError here, so the camera's dialog slot is 3 where the
// archive's is 4; Help 18 and ErrorHandler 19 match the archive's.
constexpr EntryPointSpec kCamera[] = {
    {"Init", true},          {"Free", false},
    {"GetPlugInInfo", true}, {"ShowPlugInDialog", false},
    {"GetError", false},     {"Connect", true},
    {"Disconnect", true},    {"GetDirInfo", true},
    {"FreeDirInfo", true},   {"FreeFileInfo", true},
    {"GetFileInfo", true},   {"GetFile", true},
    {"GetFileStart", false}, {"GetFileStep", false},
    {"GetFileStop", false},  {"DeleteFile", false},
    {"TakePicture", false},  {"TakePictureConfig", false},
    {"Help", false},         {"ErrorHandler", false},
};

// Slots come from the IDP_SLOT_ constants, which must follow this order. Init is 0 and
// ErrorHandler 19.
constexpr EntryPointSpec kDecoder[] = {
    {"Init", true},
    {"Free", false},
    {"GetPlugInInfo", true},
    {"ShowPlugInDialog", false},
    {"GetError", false},
    {"OpenImage", true},
    {"CloseImage", true},
    {"GetImageInfo", true},
    {"GetPageInfo", true},
    {"PageDecode", true},
    {"PageDecodeStart", false},
    {"PageDecodeStep", false},
    {"PageDecodeStop", false},
    {"GetMetadata", false},
    {"FreeMetadata", false},
    {"GetAudio", false},
    {"Help", false},
    {"CreateView", false},
    {"PreTranslateMessage", false},
    {"ErrorHandler", false},
};

// Sixteen entries: dialog 3, Help 14, ErrorHandler 15.
constexpr EntryPointSpec kEncoder[] = {
    {"Init", true},
    {"Free", false},
    {"GetPlugInInfo", true},
    {"ShowPlugInDialog", false},
    {"GetError", false},
    {"GetDefaultEncodeParams", false},
    {"ShowEncodeParamsDialog", false},
    {"GetValidPixelFormats", true},
    {"ImageEncode", true},
    {"ImageEncodeStart", false},
    {"ImageEncodePage", false},
    {"ImageEncodeFinish", false},
    {"SetAudio", false},
    {"SetMetadata", false},
    {"Help", false},
    {"ErrorHandler", false},
};

// The command kind has no GetError, so InvokeCommand takes slot 4, Help 5 and ErrorHandler 6.
constexpr EntryPointSpec kCommand[] = {
    {"Init", true},          {"Free", false}, {"GetPlugInInfo", true}, {"ShowPlugInDialog", false},
    {"InvokeCommand", true}, {"Help", false}, {"ErrorHandler", false},
};

// StartPane and PreTranslateMessage come before ShowPlugInDialog, which moves the pane's dialog,
// Help and ErrorHandler slots to 5, 6 and 7.
constexpr EntryPointSpec kPane[] = {
    {"Init", true},
    {"Free", false},
    {"GetPlugInInfo", true},
    {"StartPane", true},
    {"PreTranslateMessage", false},
    {"ShowPlugInDialog", false},
    {"Help", false},
    {"ErrorHandler", false},
};

// Gives a list's length as an int at compile time, so each row's count follows its array.
template <std::size_t N>
constexpr int Count(const EntryPointSpec (&)[N]) {
    return static_cast<int>(N);
}

// Slots: init, free, info, show dialog, help, error handler.
const PlugInKind kKinds[6] = {
    {PIK_ARCHIVE, "AMP", "AM_PlugIn", "InfoCache\\AMP", kArchive, Count(kArchive), 0, 1, 2, 4, 18,
     19},
    {PIK_CAMERA, "DCP", "DC_PlugIn", "InfoCache\\DCP", kCamera, Count(kCamera), 0, 1, 2, 3, 18, 19},
    {PIK_DECODER, "IDP", "ID_PlugIn", "InfoCache\\IDP", kDecoder, Count(kDecoder), IDP_SLOT_Init,
     IDP_SLOT_Free, IDP_SLOT_GetPlugInInfo, IDP_SLOT_ShowPlugInDialog, IDP_SLOT_Help,
     IDP_SLOT_ErrorHandler},
    {PIK_ENCODER, "IEP", "IE_PlugIn", "InfoCache\\IEP", kEncoder, Count(kEncoder), 0, 1, 2, 3, 14,
     15},
    {PIK_COMMAND, "CXP", "CX_PlugIn", "InfoCache\\CXP", kCommand, Count(kCommand), 0, 1, 2, 3, 5,
     6},
    {PIK_PANE, "PXP", "PX_PlugIn", "InfoCache\\PXP", kPane, Count(kPane), 0, 1, 2, 5, 6, 7},
};

// Ties IDP_SLOT_ErrorHandler to the decoder list's last entry. The next two lines keep the
// 20-entry archive and camera lists within kMaxEntryPoints.
static_assert(sizeof kDecoder / sizeof kDecoder[0] == IDP_SLOT_ErrorHandler + 1);
static_assert(sizeof kArchive / sizeof kArchive[0] <= kMaxEntryPoints);
static_assert(sizeof kCamera / sizeof kCamera[0] <= kMaxEntryPoints);

}  // namespace

// Linear search of the six rows by exact bit. A combined mask such as PIK_ALL matches no row.
const PlugInKind& KindOf(unsigned bit) {
    for (const PlugInKind& kind : kKinds) {
        if (kind.bit == bit)
            return kind;
    }
    std::abort();  // a programming error: not one of the six bits
}
