#include "services/GloLog_c.h"

#include "platform/os/Clock.h"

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
