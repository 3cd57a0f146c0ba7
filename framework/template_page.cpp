// The page base: window creation and sizing, the tool array and z-order,
// group (link ring) queries, unit conversions, painting, the context menu
// and its commands. Editing of areas is in page_editing.cpp, the arrange
// commands in arrange.cpp.
#include "framework/template_page.h"
#include "framework/context_menu.h"

#include <algorithm>
#include <cstring>
#include <unordered_map>

#include "framework/plugin_managers.h"
#include "framework/template_tool.h"
#include "framework/tool_geometry.h"
#include "platform/global_memory.h"
#include "platform/menu.h"

using platform::DC;
using platform::Point;
using platform::Rect;
using toolgeom::TruncToInt;

namespace {

// The tool array lives in a fixed global-memory block; its address is the
// block's handle.
ToolArray AllocToolArray(int count) {
    // Gives null for a count of zero or less, for one above 2^26 (which keeps the byte size of the
    // block bounded), and for a failed allocation, so callers test only for null. GPTR memory is
    // fixed and zero-filled, so slots past those a caller copies in start out null.
    if (count <= 0 || count > (1 << 26))
        return nullptr;
    HGLOBAL block = GlobalAlloc(GPTR, static_cast<size_t>(count) * sizeof(CTemplateTool*));
    if (block == nullptr)
        return nullptr;
    return static_cast<ToolArray>(GlobalLock(block));
}

// A null array is ignored. Otherwise the pointer is turned back into its handle, then unlocked and
// freed. The caller must clear its own copy of the pointer.
void FreeToolArray(ToolArray array) {
    if (array == nullptr)
        return;
    HGLOBAL block = reinterpret_cast<HGLOBAL>(array);
    GlobalUnlock(block);
    GlobalFree(block);
}

// Indices of the longest increasing subsequence of `values`.
std::vector<size_t> LongestIncreasing(const std::vector<int>& values) {
    // Patience method in O(n log n). lower_bound makes the sequence strictly increasing, and prev
    // links each index to the one before it in the best run ending there. Example: values
    // {3,1,2,5,4} end with tails at indices 1,2,4, and walking prev back from 4 gives indices
    // 1,2,4 (values 1,2,4).
    std::vector<size_t> tails;  // index into values of the smallest tail per length
    std::vector<size_t> prev(values.size(), SIZE_MAX);
    for (size_t i = 0; i < values.size(); ++i) {
        auto it = std::lower_bound(tails.begin(), tails.end(), values[i],
                                   [&](size_t t, int v) { return values[t] < v; });
        if (it != tails.begin())
            prev[i] = *(it - 1);
        if (it == tails.end()) {
            tails.push_back(i);
        } else {
            *it = i;
        }
    }
    std::vector<size_t> result;
    if (tails.empty())
        return result;
    // SIZE_MAX marks the start of a run, so the walk stops there. The indices come out last-first,
    // hence the reverse.
    for (size_t i = tails.back(); i != SIZE_MAX; i = prev[i])
        result.push_back(i);
    std::reverse(result.begin(), result.end());
    return result;
}

}  // namespace

CTemplatePage::CTemplatePage() = default;

// Areas are destroyed before the properties view. Both calls are qualified, so this class's
// versions run.
CTemplatePage::~CTemplatePage() {
    CTemplatePage::DeleteAllTools();
    CTemplatePage::DestroyPropertiesView();
}

// ---- window ------------------------------------------------------------------

void CTemplatePage::EditProperties() {}

BOOL CTemplatePage::CreatePage(PendingToolFn pendingTool, ChangedFn changed, MarginsFn margins,
                               platform::Window* parent) {
    // The callbacks are stored before the parent check, so they stay set even when creation fails.
    pendingToolFn = pendingTool;
    changedFn = changed;
    marginsFn = margins;
    char name[1024] = {};
    GetPaperName(name, sizeof name);
    name[sizeof name - 1] = '\0';
    if (parent == nullptr)
        return FALSE;
    // The window starts with an empty rectangle; FitToParent gives it its size.
    return Create(name, platform::WS_CHILD | platform::WS_VISIBLE, Rect(), parent, 0);
}

void CTemplatePage::FitToParent(int cx, int cy) {
    // A -1 for either size means: measure the parent's client area instead. Without a parent the
    // call does nothing.
    if (cx == -1 || cy == -1) {
        platform::Window* parent = GetParent();
        if (parent == nullptr)
            return;
        Rect client;
        parent->GetClientRect(&client);
        cx = client.Width();
        cy = client.Height();
    }
    if (!IsWindow())
        return;
    // Negative sizes are treated as zero.
    cx = std::max(cx, 0);
    cy = std::max(cy, 0);
    int width = 0;
    int height = 0;
    // A page without a usable paper size gets no area rather than a
    // division by zero.
    if (paper.width > 0 && paper.height > 0 && cx > 0 && cy > 0) {
        const double r = paper.width / paper.height;
        // The page fills 90% of the tighter direction, keeps the paper's aspect and is centred.
        // Example: paper 200 by 100 in a 1000 by 400 parent gives ratio 2; 2.5 is greater, so
        // height 360, width 720, placed at (140,20). In a 600 by 600 parent it is width 540,
        // height 270 at (30,165).
        if (static_cast<double>(cx) / cy > r) {
            height = TruncToInt(cy * 0.9);
            width = TruncToInt(r * height);
        } else {
            width = TruncToInt(cx * 0.9);
            height = TruncToInt(width / r);
        }
    }
    MoveWindow((cx - width) / 2, (cy - height) / 2, width, height, TRUE);
}

// The base page has no property text and writes an empty string, only when there is room for one.
void CTemplatePage::GetPropertyText(int which, char* buf, int len) {
    (void)which;
    if (buf != nullptr && len > 0)
        buf[0] = '\0';
}

// The base page has no properties view; overrides return the window they create.
platform::Window* CTemplatePage::CreatePropertiesView(platform::Window* parent, Point* at) {
    (void)parent;
    (void)at;
    return nullptr;
}

void CTemplatePage::DestroyPropertiesView() {
    if (propertiesView == nullptr)
        return;
    // The member is cleared before DestroyWindow, so a call made again during destruction finds
    // nothing. The page owns the view and deletes it.
    platform::Window* view = propertiesView;
    propertiesView = nullptr;
    view->DestroyWindow();
    delete view;
}

CPageStyleManager* CTemplatePage::GetHost() {
    return host;
}

// ---- the tool array -------------------------------------------------------------

int CTemplatePage::GetToolCount() {
    return toolCount;
}

int CTemplatePage::GetSelectedCount() {
    // A full scan, skipping empty slots left by deferred removals.
    int n = 0;
    for (int i = 0; i < toolCount; ++i) {
        if (tools[i] != nullptr && (tools[i]->flags & TOOL_SELECTED))
            ++n;
    }
    return n;
}

bool CTemplatePage::ReserveTools(int count) {
    // Never shrinks: enough capacity with an existing array is success. On failure the old array
    // is left as it was.
    if (count <= toolCapacity_ && tools != nullptr)
        return true;
    ToolArray grown = AllocToolArray(count);
    if (grown == nullptr)
        return false;
    // Only the live toolCount pointers are copied; the rest of the new block is already zero.
    if (toolCount > 0)
        std::memcpy(grown, tools, static_cast<size_t>(toolCount) * sizeof *tools);
    FreeToolArray(tools);
    tools = grown;
    toolCapacity_ = count;
    return true;
}

// Keeps each area's back-reference (page and index) in step with its slot, which lets GetToolIndex
// answer without a search. A negative start counts as 0.
void CTemplatePage::RenumberTools(int from) {
    for (int i = std::max(from, 0); i < toolCount; ++i) {
        if (tools[i] != nullptr) {
            tools[i]->arrayPage_ = this;
            tools[i]->arrayIndex_ = i;
        }
    }
}

BOOL CTemplatePage::AddTool(CTemplateTool* tool) {
    // An area already in the array is refused, so duplicates never arise.
    if (tool == nullptr || GetToolIndex(tool) >= 0)
        return FALSE;
    // Outside a load the array grows by half, so adding areas one at a time
    // copies each pointer a bounded number of times.
    if (toolCount + 1 > toolCapacity_ || tools == nullptr) {
        const int wanted = toolCount + 1;
        // Example: 20 areas reserve 30, while 2 areas reserve 10 (at least 8 extra). If that much
        // cannot be had, only one more slot is asked for.
        const int roomy = toolCount + std::max(toolCount / 2, 8);
        if (!ReserveTools(roomy) && !ReserveTools(wanted))
            return FALSE;
    }
    // New areas go at the end of the array, which is the bottom of the z-order.
    tools[toolCount] = tool;
    tool->arrayPage_ = this;
    tool->arrayIndex_ = toolCount;
    ++toolCount;
    // During a load the restacking waits for EndToolLoad, so it runs once rather than once per
    // area.
    if (toolLoad_ > 0) {
        zOrderPending_ = true;
    } else {
        ApplyZOrder();
    }
    tool->rect.unit = paper.unit;
    return TRUE;
}

BOOL CTemplatePage::RemoveTool(CTemplateTool* tool) {
    const int index = GetToolIndex(tool);
    if (index < 0)
        return FALSE;
    // This keeps SelectAttached from passing a removed area to the next one it selects.
    if (tool == loadSelected_)
        loadSelected_ = nullptr;
    tool->arrayPage_ = nullptr;
    tool->arrayIndex_ = -1;
    // toolRemoval_ is read here only. While it is above zero, CloseRemovedSlots must run before
    // the array is trusted again, and GetToolCount still counts the empty slots.
    if (toolRemoval_ > 0) {
        // Closing the gap for each of many removals would cost the array's
        // length each time: leave the slot empty, close up at the end.
        tools[index] = nullptr;
        removedSlots_.push_back(index);
        tool->Unlink();
        return TRUE;
    }
    // Removing the last area frees the array, so a null tools pointer always means an empty page.
    if (toolCount == 1) {
        FreeToolArray(tools);
        tools = nullptr;
        toolCount = 0;
        toolCapacity_ = 0;
        tool->Unlink();
        return TRUE;
    }
    // Later entries move up one slot. Only their indices change, so renumbering starts at the gap.
    std::memmove(tools + index, tools + index + 1,
                 static_cast<size_t>(toolCount - index - 1) * sizeof *tools);
    --toolCount;
    RenumberTools(index);
    tool->Unlink();
    return TRUE;
}

void CTemplatePage::CloseRemovedSlots() {
    if (removedSlots_.empty())
        return;
    // Sorting lets one pass compact from the lowest gap, and the inner loop skips a repeated
    // index. Example: 6 slots with removals {4,1} copy 2,3,5 into 1,2,3, and toolCount becomes 4.
    std::sort(removedSlots_.begin(), removedSlots_.end());
    const int first = removedSlots_.front();
    int out = first;
    size_t next = 0;
    for (int i = first; i < toolCount; ++i) {
        if (next < removedSlots_.size() && removedSlots_[next] == i) {
            while (next < removedSlots_.size() && removedSlots_[next] == i)
                ++next;
            continue;
        }
        tools[out++] = tools[i];
    }
    toolCount = out;
    removedSlots_.clear();
    // An emptied array is freed, which keeps the rule that no array means no areas.
    if (toolCount == 0) {
        FreeToolArray(tools);
        tools = nullptr;
        toolCapacity_ = 0;
        return;
    }
    RenumberTools(first);
}

void CTemplatePage::DeleteAllTools() {
    ToolArray old = tools;
    const int count = toolCount;
    // The array goes first, so that the areas' destructors find nothing to
    // remove themselves from.
    tools = nullptr;
    toolCount = 0;
    toolCapacity_ = 0;
    loadSelected_ = nullptr;
    for (int i = 0; i < count; ++i) {
        if (old[i] != nullptr && old[i]->arrayPage_ == this) {
            old[i]->arrayPage_ = nullptr;
            old[i]->arrayIndex_ = -1;
        }
    }
    // From the bottom of the z-order up: each window then leaves the end of
    // its parent's list, so destroying many costs the same for each.
    for (int i = count - 1; i >= 0; --i) {
        CTemplateTool* tool = old[i];
        if (tool == nullptr)
            continue;
        // The host's manager is asked first, then the area's own. Only a manager that reports
        // owning the area destroys it.
        CToolManager* manager = host != nullptr ? &host->toolManager : nullptr;
        if (manager == nullptr || !manager->OwnsTool(tool))
            manager = tool->toolManager;
        if (manager != nullptr && manager->OwnsTool(tool)) {
            manager->DestroyTool(tool);
        } else {
            // Not ours to delete: at least leave it without a dangling page.
            tool->page = nullptr;
            tool->DestroyWindow();
        }
    }
    FreeToolArray(old);
}

void CTemplatePage::BeginToolLoad(int expected) {
    // Loads nest: only the outermost begin resets the deferred z-order flag and the attach chain.
    // Each call needs a matching EndToolLoad.
    if (toolLoad_++ == 0) {
        zOrderPending_ = false;
        loadSelected_ = nullptr;
    }
    // One reservation for the whole load; should it fail, AddTool grows the
    // array as it goes.
    if (expected > 0 && toolCount + expected > toolCapacity_)
        ReserveTools(toolCount + expected);
}

void CTemplatePage::EndToolLoad() {
    // Unmatched ends are ignored. Only the outermost end applies a deferred restacking, once.
    if (toolLoad_ <= 0 || --toolLoad_ > 0)
        return;
    loadSelected_ = nullptr;
    if (zOrderPending_) {
        zOrderPending_ = false;
        ApplyZOrder();
    }
}

void CTemplatePage::SelectAttached(CTemplateTool* tool) {
    if (tool == nullptr)
        return;
    // Outside a load this is a plain selection, with no chain to the previous attach.
    if (toolLoad_ == 0) {
        tool->SetSelection(SELECT_ON, FALSE);
        return;
    }
    // Within a load nothing changes the selection between two attaches, so
    // the area the previous attach selected is the only selected one.
    tool->SelectReplacing(loadSelected_);
    // The first attach of a load passes null, since loadSelected_ is reset at the load's start.
    loadSelected_ = tool;
}

void CTemplatePage::SelectAllTools() {
    // The first area's selection clears the focus of all others (one walk);
    // from then on only the area selected last has it, so each next area
    // takes it from that one alone.
    CTemplateTool* focus = nullptr;
    for (int i = 0; i < toolCount; ++i) {
        CTemplateTool* tool = tools[i];
        // Areas without a page or without a window are skipped.
        if (tool == nullptr || tool->page == nullptr || !tool->IsWindow())
            continue;
        if (tool->page != this) {
            tool->SetSelection(SELECT_ON, TRUE);  // its own page's areas
            continue;
        }
        // Each area of this page passes on the one selected before it.
        tool->SelectKeepingOthers(focus);
        focus = tool;
    }
}

void CTemplatePage::MoveEachToFront(const std::vector<CTemplateTool*>& areas) {
    // Walks the list backwards, so its last area ends on top. Example: {A,B} gives B, then A, then
    // the rest. The map drops duplicates and areas not in this array.
    std::unordered_map<const CTemplateTool*, bool> moved;
    std::vector<CTemplateTool*> order;
    order.reserve(static_cast<size_t>(toolCount));
    for (auto it = areas.rbegin(); it != areas.rend(); ++it) {
        if (GetToolIndex(*it) >= 0 && moved.emplace(*it, true).second)
            order.push_back(*it);
    }
    if (order.empty())
        return;
    // The other entries keep their relative order, empty slots included, so the list matches
    // toolCount as ReorderTools requires.
    for (int i = 0; i < toolCount; ++i) {
        if (moved.count(tools[i]) == 0)
            order.push_back(tools[i]);
    }
    ReorderTools(order);
}

int CTemplatePage::SetModified() {
    // The owner is notified before the checkpoint; the base Checkpoint returns 0.
    if (changedFn != nullptr)
        changedFn();
    return Checkpoint();
}

int CTemplatePage::QueryPendingTool(int* out) {
    // -1 when no callback was given; otherwise the callback's own result.
    if (pendingToolFn == nullptr)
        return -1;
    return pendingToolFn(out);
}

BOOL CTemplatePage::UpdateMargins() {
    if (marginsFn == nullptr)
        return FALSE;
    return marginsFn(this);
}

CTemplateTool* CTemplatePage::GetToolAt(int index) {
    // May return null for a slot emptied by a deferred removal.
    if (tools == nullptr || index < 0 || index >= toolCount)
        return nullptr;
    return tools[index];
}

int CTemplatePage::GetToolIndex(CTemplateTool* tool) {
    if (tool == nullptr || tools == nullptr)
        return -1;
    // The page records each area's position as it changes the array; an
    // area it never added (or removed) is not in it.
    if (tool->arrayPage_ == this) {
        const int i = tool->arrayIndex_;
        if (i >= 0 && i < toolCount && tools[i] == tool)
            return i;
    } else if (tool->arrayPage_ == nullptr) {
        return -1;
    }
    // A stale record: search, and record every position again.
    for (int i = 0; i < toolCount; ++i) {
        if (tools[i] == tool) {
            // Finding the area by search renumbers the whole array, so the next lookup takes the
            // fast path.
            RenumberTools(0);
            return i;
        }
    }
    return -1;
}

// ---- groups (link rings) -----------------------------------------------------------

int CTemplatePage::GetGroupFirstIndexAt(int index) {
    CTemplateTool* tool = GetToolAt(index);
    return tool != nullptr ? GetGroupFirstIndex(tool) : -1;
}

// The ring is followed with GetNextLinked until it returns null or comes back to the start.
// Members outside this array give -1 and are ignored. Example: members at 5, 2 and 7 give 2, the
// topmost. A ring with none here gives -1.
int CTemplatePage::GetGroupFirstIndex(CTemplateTool* tool) {
    if (tool == nullptr)
        return -1;
    int first = -1;
    CTemplateTool* m = tool;
    do {
        const int i = GetToolIndex(m);
        if (i >= 0 && (first < 0 || i < first))
            first = i;
        m = m->GetNextLinked();
    } while (m != nullptr && m != tool);
    return first;
}

CTemplateTool* CTemplatePage::GetGroupFirstAt(int index) {
    return GetToolAt(GetGroupFirstIndexAt(index));
}

CTemplateTool* CTemplatePage::GetGroupFirst(CTemplateTool* tool) {
    return GetToolAt(GetGroupFirstIndex(tool));
}

int CTemplatePage::GetGroupLastIndexAt(int index) {
    CTemplateTool* tool = GetToolAt(index);
    return tool != nullptr ? GetGroupLastIndex(tool) : -1;
}

// Starting from -1 makes members outside this array drop out of the max. Example: 5, 2 and 7 give
// 7.
int CTemplatePage::GetGroupLastIndex(CTemplateTool* tool) {
    if (tool == nullptr)
        return -1;
    int last = -1;
    CTemplateTool* m = tool;
    do {
        last = std::max(last, GetToolIndex(m));
        m = m->GetNextLinked();
    } while (m != nullptr && m != tool);
    return last;
}

CTemplateTool* CTemplatePage::GetGroupLastAt(int index) {
    return GetToolAt(GetGroupLastIndexAt(index));
}

CTemplateTool* CTemplatePage::GetGroupLast(CTemplateTool* tool) {
    return GetToolAt(GetGroupLastIndex(tool));
}

int CTemplatePage::CollectGroupAt(int index, std::vector<CTemplateTool*>& out) {
    CTemplateTool* tool = GetToolAt(index);
    if (tool == nullptr)
        return 0;
    return CollectGroup(tool, out);
}

// Appends from the group's topmost member in ring order, not array order. out is not cleared, so
// the result is its total size. Nothing is appended when no member is in this array.
int CTemplatePage::CollectGroup(CTemplateTool* tool, std::vector<CTemplateTool*>& out) {
    CTemplateTool* first = GetGroupFirst(tool);
    if (first != nullptr) {
        CTemplateTool* m = first;
        do {
            out.push_back(m);
            m = m->GetNextLinked();
        } while (m != nullptr && m != first);
    }
    return static_cast<int>(out.size());
}

int CTemplatePage::GetGroupSizeAt(int index) {
    CTemplateTool* tool = GetToolAt(index);
    return tool != nullptr ? GetGroupSize(tool) : 0;
}

// Counts every ring member, including those outside this array. An unlinked area counts 1.
int CTemplatePage::GetGroupSize(CTemplateTool* tool) {
    if (tool == nullptr)
        return 0;
    int n = 0;
    CTemplateTool* m = tool;
    do {
        ++n;
        m = m->GetNextLinked();
    } while (m != nullptr && m != tool);
    return n;
}

BOOL CTemplatePage::IsInGroup(CTemplateTool* a, CTemplateTool* b) {
    if (a == nullptr || b == nullptr)
        return FALSE;
    // An area counts as in a group with itself.
    return a == b || a->IsLinkedWith(b);
}

int CTemplatePage::GetGroupCount() {
    // One group per ring, counted at its topmost member, so that rings whose
    // members are not neighbours in the array are neither missed nor counted
    // twice.
    int groups = 0;
    for (int i = 0; i < toolCount; ++i) {
        CTemplateTool* tool = tools[i];
        if (tool == nullptr)
            continue;
        // Example: a ring at slots 0 and 3 plus unlinked areas at 1 and 2 counts 3: slot 3 is not
        // its ring's first.
        if (!tool->IsLinked() || GetGroupFirstIndex(tool) == i)
            ++groups;
    }
    return groups;
}

void CTemplatePage::ApplyZOrder() {
    if (!IsWindow() || toolCount == 0)
        return;
    // Children are taken top first, the order that array index 0 is given below (HWND_TOP).
    const std::vector<platform::Window*>& children = GetChildren();
    // Most calls find the windows in order already (an area appended at the
    // bottom): check that in one pass before building anything.
    {
        size_t k = 0;
        int expected = 0;
        bool inOrder = true;
        // The fast path holds only when the areas are exactly the first children, in array order.
        // It stops at the first mismatch.
        for (int i = 0; i < toolCount; ++i) {
            CTemplateTool* tool = tools[i];
            if (tool == nullptr || tool->GetParent() != this || !tool->IsWindow())
                continue;
            ++expected;
            if (k < children.size() && children[k] == tool) {
                ++k;
            } else {
                inOrder = false;
                break;
            }
        }
        if (inOrder && static_cast<int>(k) == expected) {
            Invalidate(FALSE);
            return;
        }
    }
    // Wanted sibling order: the areas in array order on top, any other child
    // windows below them in their present order.
    std::unordered_map<const platform::Window*, int> wanted;
    std::vector<platform::Window*> order;
    for (int i = 0; i < toolCount; ++i) {
        CTemplateTool* tool = tools[i];
        if (tool == nullptr || tool->GetParent() != this || !tool->IsWindow())
            continue;
        if (wanted.emplace(tool, static_cast<int>(order.size())).second)
            order.push_back(tool);
    }
    // Every child gets a rank here, so wanted[child] below always finds an entry.
    for (platform::Window* child : children) {
        if (wanted.emplace(child, static_cast<int>(order.size())).second)
            order.push_back(child);
    }
    // Windows on the longest run already in the wanted relative order stay;
    // only the others are moved, each directly below its wanted predecessor.
    std::vector<int> ranks;
    ranks.reserve(children.size());
    // Example: children [B,A,X] with array [A,B] give order [A,B,X] and ranks [1,0,2]. The longest
    // increasing run keeps A and X, so only B is moved, below A.
    for (platform::Window* child : children)
        ranks.push_back(wanted[child]);
    std::vector<bool> stays(order.size(), false);
    for (size_t i : LongestIncreasing(ranks))
        stays[static_cast<size_t>(ranks[i])] = true;
    // No redraw per move; the single Invalidate after the loop repaints once.
    const UINT how = platform::SWP_NOMOVE | platform::SWP_NOSIZE | platform::SWP_NOACTIVATE |
                     platform::SWP_NOREDRAW;
    for (size_t k = 0; k < order.size(); ++k) {
        if (stays[k])
            continue;
        const platform::Window* after = k == 0 ? platform::HWND_TOP : order[k - 1];
        order[k]->SetWindowPos(after, 0, 0, 0, 0, how);
    }
    Invalidate(FALSE);
}

void CTemplatePage::ReorderTools(const std::vector<CTemplateTool*>& order) {
    // Only the length is checked. The caller supplies each array entry once, as MoveEachToFront
    // does.
    if (static_cast<int>(order.size()) != toolCount)
        return;
    for (int i = 0; i < toolCount; ++i)
        tools[i] = order[static_cast<size_t>(i)];
    RenumberTools(0);
    if (toolLoad_ > 0) {
        zOrderPending_ = true;
    } else {
        ApplyZOrder();
    }
}

// ---- unit conversions -------------------------------------------------------------

double CTemplatePage::GetUnitsPerPixelX() {
    // The window rectangle's size is used, and a zero size gives 0 rather than a division. The
    // four ratios are inverses of each other.
    Rect r;
    GetWindowRect(&r);
    return r.Width() == 0 ? 0 : paper.width / r.Width();
}

double CTemplatePage::GetUnitsPerPixelY() {
    Rect r;
    GetWindowRect(&r);
    return r.Height() == 0 ? 0 : paper.height / r.Height();
}

double CTemplatePage::GetPixelsPerUnitX() {
    Rect r;
    GetWindowRect(&r);
    return paper.width == 0 ? 0 : r.Width() / paper.width;
}

double CTemplatePage::GetPixelsPerUnitY() {
    Rect r;
    GetWindowRect(&r);
    return paper.height == 0 ? 0 : r.Height() / paper.height;
}

int CTemplatePage::UnitsToPixelsX(double units) {
    return toolgeom::RoundToInt(units * GetPixelsPerUnitX());
}

int CTemplatePage::UnitsToPixelsY(double units) {
    return toolgeom::RoundToInt(units * GetPixelsPerUnitY());
}

namespace {

// Left and top come straight from the margins. Right and bottom are the paper size less the far
// margins, both scaled to pixels. Example: width 200, left 10, right 20 at 2 pixels per unit give
// left 20, right 360.
Rect MarginsInPixels(const MarginRect& m, const PaperSize& paper, double ppuX, double ppuY) {
    return Rect(TruncToInt(m.left * ppuX), TruncToInt(m.top * ppuY),
                TruncToInt(ppuX * (paper.width - m.right)),
                TruncToInt(ppuY * (paper.height - m.bottom)));
}

}  // namespace

Rect CTemplatePage::GetPrintableRect() {
    return MarginsInPixels(activeMargins, paper, GetPixelsPerUnitX(), GetPixelsPerUnitY());
}

// Same computation as GetPrintableRect, but from shownMargins instead of activeMargins.
Rect CTemplatePage::GetShownMarginsRect() {
    return MarginsInPixels(shownMargins, paper, GetPixelsPerUnitX(), GetPixelsPerUnitY());
}

// ---- painting -------------------------------------------------------------------------

void CTemplatePage::PaintPage() {
    if (!IsWindow())
        return;
    Rect client;
    GetClientRect(&client);
    // Uses the DC OnPaint supplied, or else fetches the window's own DC, which the unique_ptr
    // releases.
    DC* target = paintDC_;
    std::unique_ptr<DC> window;
    if (target == nullptr) {
        window = GetDC();
        target = window.get();
    }
    if (target == nullptr)
        return;
    // The off-screen bitmap covers the client area as far as it can be seen,
    // so a page zoomed far beyond the view costs no more than the view.
    Rect area;
    target->GetClipBox(&area);
    area = area.Intersected(client);
    if (area.IsEmpty())
        return;
    platform::Bitmap bitmap(area.Width(), area.Height());
    DC memory(&bitmap);
    // The viewport offset lets the drawing calls use client coordinates while the bitmap covers
    // only the visible area.
    memory.SetViewportOrg(-area.left, -area.top);
    DrawBackground(&memory);
    if (host != nullptr && host->GridVisible)
        DrawGrid(&memory);
    if (host != nullptr && host->ShowMargin)
        DrawMargins(&memory);
    // Outlines are drawn after all areas, so no area covers another's frame.
    DrawTools(&memory);
    DrawToolFrames(&memory);
    target->BitBlt(area.left, area.top, area.Width(), area.Height(), &memory, area.left, area.top,
                   platform::SRCCOPY);
}

void CTemplatePage::DrawTools(DC* dc) {
    // Bottom of the z-order first, so slot 0 is painted last and appears on top.
    for (int i = toolCount - 1; i >= 0; --i) {
        if (tools[i] != nullptr)
            tools[i]->Draw(dc);
    }
}

void CTemplatePage::DrawToolFrames(DC* dc) {
    for (int i = toolCount - 1; i >= 0; --i) {
        if (tools[i] != nullptr)
            tools[i]->DrawOutline(dc);
    }
}

void CTemplatePage::DrawBackground(DC* dc) {
    (void)dc;
}

void CTemplatePage::OnPaint(DC* dc) {
    // paintDC_ is set only for the duration of this one PaintPage.
    paintDC_ = dc;
    PaintPage();
    paintDC_ = nullptr;
}

BOOL CTemplatePage::OnEraseBkgnd(DC* dc) {
    (void)dc;
    // Nothing is erased: PaintPage covers the whole visible area from its bitmap, so the
    // background is never painted twice.
    return TRUE;
}

void CTemplatePage::OnSize(UINT type, int cx, int cy) {
    Window::OnSize(type, cx, cy);
    // After the base handling, each area is asked to update its window position for the new page
    // size.
    for (int i = toolCount - 1; i >= 0; --i) {
        if (tools[i] != nullptr)
            tools[i]->UpdateWindowPos();
    }
}

// ---- undo, clipboard: the page style's --------------------------------------------------

int CTemplatePage::Undo() {
    // Undo and redo share RestoreState, told apart by its flag. In the base page it and the
    // clipboard commands do nothing.
    return RestoreState(TRUE);
}
int CTemplatePage::Redo() {
    return RestoreState(FALSE);
}
int CTemplatePage::Checkpoint() {
    return 0;
}
void CTemplatePage::Cut() {}
void CTemplatePage::Copy() {}
void CTemplatePage::Paste() {}
int CTemplatePage::RestoreState(BOOL undo) {
    (void)undo;
    return 0;
}

// ---- mouse, context menu and commands ---------------------------------------------------

void CTemplatePage::OnLButtonDown(UINT keyFlags, Point point) {
    // A left click passes its point and key flags to PlaceToolAt.
    PlaceToolAt(point, keyFlags);
}

void CTemplatePage::OnLButtonDblClk(UINT keyFlags, Point point) {
    (void)keyFlags;
    (void)point;
    EditProperties();
}

void CTemplatePage::OnContextMenu(platform::Window* window, Point screenPoint) {
    (void)window;
    std::vector<std::string> labels, extraLabels;
    std::vector<PageMenuHandler> extraHandlers;
    GetMenuStrings(labels, extraLabels, extraHandlers);
    // Exactly five fixed labels are needed; any other count shows no menu.
    if (labels.size() != 5)
        return;

    // Cut and copy need a selection, the link item needs CanToggleLink, and paste needs a template
    // on the host's clipboard.
    const UINT noSelection = GetSelectedCount() <= 0 ? UINT{platform::MF_GRAYED} : UINT{0};
    const UINT noLink = CanToggleLink() ? UINT{0} : UINT{platform::MF_GRAYED};
    const UINT noPaste =
        host != nullptr && host->IsTemplateOnClipboard() ? UINT{0} : UINT{platform::MF_GRAYED};
    platform::Menu menu;
    menu.CreatePopupMenu();
    menu.AppendMenu(platform::MF_STRING, ID_MENU_FIRST, labels[0]);
    menu.AppendMenu(platform::MF_SEPARATOR);
    menu.AppendMenu(platform::MF_STRING | noLink, ID_MENU_SECOND, labels[1]);
    menu.AppendMenu(platform::MF_STRING | noSelection, ID_MENU_THIRD, labels[2]);
    menu.AppendMenu(platform::MF_STRING | noSelection, ID_MENU_FOURTH, labels[3]);
    menu.AppendMenu(platform::MF_STRING | noPaste, ID_MENU_FIFTH, labels[4]);
    contextmenu::AppendExtraItems(menu, extraLabels, extraHandlers, extraMenuHandlers);
    // Track returns 0 when the menu is dismissed. A chosen command goes through OnCommand, the
    // same path as every other command.
    if (const UINT command = contextmenu::Track(menu, screenPoint, this))
        OnCommand(command, 0);
}

BOOL CTemplatePage::OnCommand(UINT id, platform::LPARAM lParam) {
    switch (id) {
        case ID_MENU_FIRST:
            EditProperties();
            return TRUE;
        case ID_MENU_SECOND:
            ToggleLink();
            return TRUE;
        case ID_MENU_THIRD:
            Cut();
            return TRUE;
        case ID_MENU_FOURTH:
            Copy();
            return TRUE;
        case ID_MENU_FIFTH:
            Paste();
            return TRUE;
        default:
            break;
    }
    // Extra item ids index extraMenuHandlers from ID_MENU_EXTRA_FIRST. An id in that range counts
    // as handled even without a handler. Other ids go to the base window.
    if (id >= ID_MENU_EXTRA_FIRST && id < ID_MENU_EXTRA_FIRST + MAX_EXTRA_MENU_ITEMS) {
        PageMenuHandler handler = extraMenuHandlers[id - ID_MENU_EXTRA_FIRST];
        if (handler != nullptr)
            handler(this);
        return TRUE;
    }
    return Window::OnCommand(id, lParam);
}
