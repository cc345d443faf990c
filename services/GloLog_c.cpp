#include "services/GloLog_c.h"

#include "platform/os/Clock.h"

#include <mutex>

GloLog_c::GloLog_c()
    : path_("Korbeth_ErrLog.txt"), productName_("unknown"), startMs_(os::milliseconds())
{
    placeInTempFolder();
}

void GloLog_c::placeInTempFolder()
{
    path_ = FilePath_c(kTempFolder);
    path_.append(productName_ + kSuffix);
}

void GloLog_c::setProductName(const FilePath_c&, const std::string& name)
{
    // Hosts build plug-in objects on several threads at once, and each names
    // the one log of the process; the name is the same every time.
    static std::mutex naming;
    const std::lock_guard<std::mutex> hold(naming);
    if (productName_ == name) return;
    productName_ = name;
    placeInTempFolder();
}

void GloLog_c::log(const char*, const char*) {}

GloLog_c& gloLog()
{
    static GloLog_c log;
    return log;
}

namespace
{
// Built at load, before any plug-in object exists.
[[maybe_unused]] const GloLog_c& sLoadTimeLog = gloLog();
} // namespace
