// File-backed stand-in for one maker key of the system registry.
//
// Each value is one file, named by the escaped value name, in the user store
// ($XDG_CONFIG_HOME/<maker>/registry, default ~/.config/...). The machine
// stores (<dir>/<maker>/registry for each dir of $XDG_CONFIG_DIRS, default
// /etc/xdg) are read when the user store lacks a value and are never written.
// A file holds a kind line ("REG_SZ" or "REG_DWORD") and the data. Writes go
// to a temporary file that is synced and renamed over the value, so a crash or
// a killed process leaves the old or the new value, and two processes writing
// different values never lose each other's update.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace os
{

class Registry
{
public:
    Registry(std::filesystem::path userFolder, std::vector<std::filesystem::path> machineFolders);

    // The store of one maker's key, with its folders taken from the
    // environment at the time of the call.
    static Registry forMaker(std::string_view maker);

    // A value of the other kind, a missing or unreadable file, or a file that
    // is not a value reads as absent; the next store is then asked.
    bool readString(std::string_view name, std::string& out) const;
    bool readDword(std::string_view name, uint32_t& out) const;

    bool writeString(std::string_view name, std::string_view text) const;
    bool writeDword(std::string_view name, uint32_t value) const;

    // The file name that holds a value: bytes other than letters, digits, '_',
    // '-' and blanks become %XX; the empty name is "@"; a long name keeps a
    // prefix and gains a hash so it stays within a file name's length.
    static std::string fileNameOf(std::string_view name);

    const std::filesystem::path& userFolder() const { return userFolder_; }

private:
    enum class Kind
    {
        String,
        Dword
    };
    bool read(std::string_view name, Kind kind, std::string& data) const;
    bool write(std::string_view name, Kind kind, std::string_view data) const;

    std::filesystem::path userFolder_;
    std::vector<std::filesystem::path> machineFolders_;
};

} // namespace os
