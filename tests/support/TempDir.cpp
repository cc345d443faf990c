/*
 * Gets a uniquely named folder from mkdtemp, which fills in the pattern's X's in place.
 */
#include "TempDir.h"

#include <cstdlib>
#include <stdexcept>
#include <system_error>

namespace testsupport
{

TempDir::TempDir()
{
    std::string pattern =
        (std::filesystem::temp_directory_path() / "veltrana-test-XXXXXX").string();
    if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
}

TempDir::~TempDir()
{
    // The error_code overload keeps a failed removal from throwing out of the destructor.
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

} // namespace testsupport
