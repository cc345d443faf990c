// The one place that puts messages, questions and file choosers in front of
// a person.
//
// Everything goes through the installed presenter. Without one (a host run
// without the editor, a command-line tool) the headless default writes the
// message to stderr and answers a question with its safe answer: No, or
// Cancel where Cancel is offered; a file request runs the desktop's chooser
// program when there is one, else it is cancelled (FileChooser.h). The
// editor installs its own while it is open; tests install a scripted one.
#pragma once

#include "platform/os/FileChooser.h"

#include <string>
#include <string_view>

namespace os
{

enum class MessageKind
{
    Error,      // error icon, OK button
    YesNo,      // question, Yes and No buttons
    YesNoCancel // question, Yes, No and Cancel buttons
};

// The numbers of the system's button identifiers.
enum class MessageAnswer
{
    Ok = 1,
    Cancel = 2,
    Yes = 6,
    No = 7
};

class Presenter
{
public:
    virtual ~Presenter() = default;
    virtual MessageAnswer showMessage(std::string_view caption, std::string_view text,
                                      MessageKind kind) = 0;
    // The chosen native path, or empty when cancelled.
    virtual std::string chooseFile(const FileRequest& request) { return runFileChooser(request); }
};

// The installed presenter, or the headless default.
Presenter& currentPresenter();

// The headless default itself.
Presenter& headlessPresenter();

// Installs a presenter (nullptr restores the headless default) and returns the
// one installed before. The presenter must outlive its installation.
Presenter* installPresenter(Presenter* presenter);

// Puts replacement in presenter's place only while presenter is still the one
// installed; false (nothing changed) when another has taken its place since.
bool replacePresenter(Presenter* presenter, Presenter* replacement);

// What the headless default answers.
MessageAnswer safeAnswer(MessageKind kind);

} // namespace os
