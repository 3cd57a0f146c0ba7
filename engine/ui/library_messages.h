// The notifications the library controls send to the pane that hosts them
// (CDirTreeCtrl::Notify, TemplateViewCtrl::Notify: message, parameter, path).
#pragma once

namespace library_messages {

// From the folder tree.
// A folder was chosen: parameter 1 when its list must be read again even if
// it is the folder shown (after a refresh, a rename or a paste into it),
// else 0; the path is the folder.
inline constexpr unsigned kFolderChosen = 1050;
// Tab in the tree: the focus goes to the template list.
inline constexpr unsigned kFocusToList = 1052;
// Templates were pasted into a folder from a copy (1053) or a cut (1054):
// the list forgets the templates it had copied or cut and reads its folder again.
inline constexpr unsigned kTemplatesPasted = 1053;
inline constexpr unsigned kTemplatesMoved = 1054;
// Templates dragged from the list were dropped on a folder and copied or
// moved there.
inline constexpr unsigned kTemplatesDropped = 1055;

// From the template list.
// Template `parameter` of the list's current template list is to be opened
// (double click, Enter, Open in the list's menu).
inline constexpr unsigned kOpenTemplate = 1026;
// New Template... in the list's menu.
inline constexpr unsigned kNewTemplate = 1031;
// Templates were copied (1033) or cut (1034) to the clipboard: the tree may paste.
inline constexpr unsigned kTemplatesCopied = 1033;
inline constexpr unsigned kTemplatesCut = 1034;
// A drag of templates began: the tree may take the drop.
inline constexpr unsigned kDragStarted = 1035;
// Tab in the list: the focus goes to the folder tree.
inline constexpr unsigned kFocusToTree = 1036;

}  // namespace library_messages
