// Message boxes and yes/no questions, put in front of the person by the
// installed presenter (headless: stderr and the safe answer).
#pragma once

#include "platform/os/Presenter.h"

#include <string>
#include <string_view>

// An error box with an OK button, or a question with Yes/No buttons (and
// Cancel with withCancel). Returns the pressed button.
os::MessageAnswer messageBox(std::string_view caption, std::string_view text, bool question,
                             bool withCancel);

void showError(const char* caption, const char* text);
void showErrorString(const std::string& caption, const std::string& text);

// True for Yes.
bool askYesNo(const char* caption, const char* question);
bool askYesNoString(const std::string& caption, const std::string& question);
