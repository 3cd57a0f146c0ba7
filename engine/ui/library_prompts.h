// The questions and reports of the library controls: what to do about a
// template name that is already in the target folder, whether to move
// templates to the trash, and a failure said in words. Message boxes by
// default; tests install their own answers.
#pragma once

#include <string>
#include <vector>

#include "engine/ui/library_files.h"

class QWidget;

class LibraryPrompts {
  public:
    virtual ~LibraryPrompts() = default;
    // `name` is already in `folder`: replace it, keep both, or cancel.
    virtual library_files::ClashAnswer AskNameClash(QWidget* parent, const std::string& name,
                                                    const std::string& folder);
    // Whether to move these templates (file names) to the trash.
    virtual bool ConfirmDelete(QWidget* parent, const std::vector<std::string>& names);
    // Shows what failed and why (one or more sentences).
    virtual void ReportFailure(QWidget* parent, const std::string& text);

    // The prompts in use (message boxes unless a test installed its own).
    static LibraryPrompts* Get();
    // Installs `prompts` (null: back to the message boxes); returns the
    // previous one.
    static LibraryPrompts* Set(LibraryPrompts* prompts);
};

// Text of a path for the user: UTF-8 as it is, bytes that are not UTF-8
// shown as replacement characters, line breaks shown as spaces.
std::string DisplayName(const std::string& bytes);
