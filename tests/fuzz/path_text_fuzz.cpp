// Outside text (file names from the system, typed paths, number texts) through
// the UTF-8/UTF-16 conversion, the path mapping and the path operations.
#include "platform/os/FileSystem.h"
#include "platform/os/NumberText.h"
#include "platform/os/Utf16.h"
#include "services/FilePath_c.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);

    // Valid UTF-8 survives the round trip through UTF-16 unchanged.
    const ptrdiff_t units = os::utf16Length(text);
    if (units >= 0)
    {
        std::u16string wide(static_cast<size_t>(units), u'\0');
        os::writeUtf16(text, wide.data());
        const ptrdiff_t bytes = os::utf8Length(wide);
        std::string back(bytes < 0 ? 0 : static_cast<size_t>(bytes), '\0');
        os::writeUtf8(wide, back.data());
        if (back != text) std::abort();
    }

    // A native name the program accepts maps back to the very same file.
    if (const auto program = os::programPath(text))
    {
        std::string collapsed;
        for (const char c : text)
            if (c != '/' || collapsed.empty() || collapsed.back() != '/') collapsed += c;
        if (FilePath_c(*program).text() != *program || os::nativePath(*program) != collapsed)
            std::abort();
    }

    const FilePath_c path(text.c_str());
    (void)os::nativePath(path.text());
    (void)path.parent().fileName().withoutExtension().extension();
    (void)path.withoutFirstComponent().withoutDrive();
    (void)path.isWithin(path.parent().parent());
    FilePath_c grown = FilePath_c::join(path, path.fileName());
    grown.append(path);
    grown.flattenDots();
    std::vector<std::string> parts;
    String_c(text).split(parts, '\\');

    const char* end = nullptr;
    (void)os::parseDouble(text.c_str(), &end);
    (void)os::parseInt(text.c_str(), &end, 0);
    return 0;
}
