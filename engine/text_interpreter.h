// CTextInterpreter: fills in the format characters of a text area's content
// when a page of a layout document is drawn. A format character is '%'
// followed by a letter (see docs/layout-document.md for the table).
#pragma once

#include <string>

class CImageInstance;

class CTextInterpreter {
  public:
    // Writes `text` with its format characters replaced into `result`.
    // `linkedImage` is the image instance linked to the text area (null for an
    // unlinked area). Filled here:
    //   unlinked area: %p page number, %n page count;
    //   linked area:   %f file name without extension, %e with extension of
    //                  the linked photo;
    //   %f and %e of an unlinked area: empty;
    //   %% a percent sign.
    // Every other code (and %p, %n of a linked area, which need the photo
    // file itself) is kept as typed, as is a lone '%' at the end.
    static void InterpretSpecials(const CImageInstance* linkedImage, const std::string& text,
                                  std::string* result, int pageNumber, int pageCount);
};
