// A byte buffer of fixed size, owned or borrowed, with 32-bit word access and
// a 16-bit checksum. Program memories and the chunk readers keep their bytes
// in it.
#pragma once

#include <cstdint>

class MemC_c
{
public:
    // Borrows memory when given; otherwise allocates size + 1 bytes (not
    // cleared). A negative size counts as 0; a failed allocation leaves no data.
    explicit MemC_c(int32_t size, void* memory = nullptr);
    virtual ~MemC_c();
    MemC_c(const MemC_c&) = delete;
    MemC_c& operator=(const MemC_c&) = delete;

    int32_t getSize() const { return size_; }
    uint8_t* getData() const { return data_; }

    // Copies length bytes (clamped to 0..size) from source; a shorter copy
    // clears the whole buffer first. False without source or data.
    bool setData(const void* source, int32_t length);

    // 32-bit word i (0 <= i < size / 4): its address or its value. False
    // outside the buffer (value 0).
    bool getWordAddress(int32_t i, uint8_t** address) const;
    bool getWord(int32_t i, uint32_t* value) const;

    // Sum of the bytes, even positions weighted 1 and odd ones 256, modulo
    // 65536; -1 without data.
    int32_t checksum16() const;

private:
    uint8_t* data_ = nullptr; // size_ bytes (+1 when owned)
    int32_t size_ = 0;        // bytes
    bool owns_ = false;       // data_ was allocated here and is freed here
};
