// The MD5 message digest (RFC 1321), used to compare whole files.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

class Md5
{
public:
    Md5() { init(); }

    // Standard chaining values, zero length.
    void init();
    void update(const uint8_t* bytes, size_t count);
    // Pads and appends the length; runs once, later calls do nothing.
    void finish();
    // The 16 digest bytes as 32 lower-case hexadecimal characters; finishes first.
    std::string hexDigest();

private:
    void transform(const uint8_t* block);

    uint32_t state_[4];
    uint64_t lengthBits_;
    uint8_t buffer_[64];
    uint8_t digest_[16];
    bool finished_;
};
