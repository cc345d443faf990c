/*
 * Keeps one process-wide atomic pointer to the installed presenter, with a static headless object
 * standing in while the pointer is null. Installing and replacing only swap the pointer and never
 * delete what it pointed to, so ownership stays with the caller.
 */
#include "platform/os/Presenter.h"

#include <atomic>
#include <cstdio>
#include <string>

namespace os
{

namespace
{

class HeadlessPresenter final : public Presenter
{
public:
    MessageAnswer showMessage(std::string_view caption, std::string_view text,
                              MessageKind kind) override
    {
        std::string line;
        line.reserve(caption.size() + text.size() + 4);
        line.append(caption).append(": ").append(text).append("\n");
        std::fwrite(line.data(), 1, line.size(), stderr);
        std::fflush(stderr);
        return safeAnswer(kind);
    }
};

HeadlessPresenter sHeadless;
std::atomic<Presenter*> sInstalled{nullptr};

} // namespace

MessageAnswer safeAnswer(MessageKind kind)
{
    switch (kind)
    {
    case MessageKind::YesNo:
        return MessageAnswer::No;
    case MessageKind::YesNoCancel:
        return MessageAnswer::Cancel;
    case MessageKind::Error:
        break;
    }
    return MessageAnswer::Ok;
}

Presenter& currentPresenter()
{
    // Acquire pairs with the release half of the exchanges below, so a thread that sees a new
    // presenter also sees it fully constructed.
    Presenter* installed = sInstalled.load(std::memory_order_acquire);
    return installed ? *installed : sHeadless;
}

Presenter& headlessPresenter()
{
    return sHeadless;
}

Presenter* installPresenter(Presenter* presenter)
{
    return sInstalled.exchange(presenter, std::memory_order_acq_rel);
}

bool replacePresenter(Presenter* presenter, Presenter* replacement)
{
    // On a mismatch the exchange writes the current pointer into the local parameter only, so the
    // caller's own pointer is unchanged.
    return sInstalled.compare_exchange_strong(presenter, replacement, std::memory_order_acq_rel);
}

} // namespace os
