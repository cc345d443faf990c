/*
 * Reduces errors and yes/no questions to one call on the current presenter. The helpers differ in
 * how they take their text, and the asking ones turn the answer into a bool.
 */
#include "services/MessageBoxes.h"

namespace
{

std::string_view viewOf(const char* text)
{
    // A null pointer becomes an empty text, because building a string_view from null is undefined.
    return text ? std::string_view(text) : std::string_view();
}

} // namespace

os::MessageAnswer messageBox(std::string_view caption, std::string_view text, bool question,
                             bool withCancel)
{
    // withCancel matters only for a question; an error box ignores it.
    const os::MessageKind kind = !question    ? os::MessageKind::Error
                                 : withCancel ? os::MessageKind::YesNoCancel
                                              : os::MessageKind::YesNo;
    return os::currentPresenter().showMessage(caption, text, kind);
}

void showError(const char* caption, const char* text)
{
    messageBox(viewOf(caption), viewOf(text), false, false);
}

void showErrorString(const std::string& caption, const std::string& text)
{
    messageBox(caption, text, false, false);
}

bool askYesNo(const char* caption, const char* question)
{
    return messageBox(viewOf(caption), viewOf(question), true, false) == os::MessageAnswer::Yes;
}

bool askYesNoString(const std::string& caption, const std::string& question)
{
    return messageBox(caption, question, true, false) == os::MessageAnswer::Yes;
}
