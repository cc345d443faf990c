// A presenter for tests: records every message and file request and answers
// from a script (the safe answer, or a cancelled chooser, once the script
// runs out). Installed for its lifetime.
#pragma once

#include "platform/os/Presenter.h"

#include <deque>
#include <string>
#include <vector>

namespace testsupport
{

class ScriptedPresenter final : public os::Presenter
{
public:
    struct Shown
    {
        std::string caption;
        std::string text;
        os::MessageKind kind;
    };

    ScriptedPresenter() : previous_(os::installPresenter(this)) {}
    ~ScriptedPresenter() override { os::installPresenter(previous_); }
    ScriptedPresenter(const ScriptedPresenter&) = delete;
    ScriptedPresenter& operator=(const ScriptedPresenter&) = delete;

    void answer(os::MessageAnswer next) { answers_.push_back(next); }
    // The native path the next file request chooses (empty: cancel).
    void choose(const std::string& nativePath) { choices_.push_back(nativePath); }

    os::MessageAnswer showMessage(std::string_view caption, std::string_view text,
                                  os::MessageKind kind) override
    {
        shown.push_back({std::string(caption), std::string(text), kind});
        if (answers_.empty()) return os::safeAnswer(kind);
        const os::MessageAnswer next = answers_.front();
        answers_.pop_front();
        return next;
    }

    std::string chooseFile(const os::FileRequest& request) override
    {
        fileRequests.push_back(request);
        if (choices_.empty()) return {};
        std::string next = choices_.front();
        choices_.pop_front();
        return next;
    }

    std::vector<Shown> shown;
    std::vector<os::FileRequest> fileRequests;

private:
    std::deque<os::MessageAnswer> answers_;
    std::deque<std::string> choices_;
    os::Presenter* previous_;
};

} // namespace testsupport
