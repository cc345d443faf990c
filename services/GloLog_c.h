// The process-wide error log object that trace calls go to. It knows where a
// log file would live (the temp folder, named after the product) but never
// opens or writes one: log does nothing.
#pragma once

#include "services/FilePath_c.h"

#include <cstdint>
#include <string>

class GloLog_c
{
public:
    static constexpr const char* kTempFolder = "C:\\temp";
    static constexpr const char* kSuffix = "_ErrLog.txt";

    GloLog_c();
    virtual ~GloLog_c() = default;
    GloLog_c(const GloLog_c&) = delete;
    GloLog_c& operator=(const GloLog_c&) = delete;

    // The folder argument is not used: the log lives in the temp folder.
    // Safe from several threads at once; the getters below are not, and are
    // read only where no plug-in object is being built.
    virtual void setProductName(const FilePath_c& folder, const std::string& name);
    virtual void log(const char* where, const char* what);

    const FilePath_c& getPath() const { return path_; }
    const std::string& getProductName() const { return productName_; }
    uint32_t getStartMs() const { return startMs_; }

private:
    void placeInTempFolder();

    FilePath_c path_;
    std::string productName_;
    uint32_t startMs_; // millisecond clock at construction
};

// The log object of the process, created when the library is loaded.
GloLog_c& gloLog();
