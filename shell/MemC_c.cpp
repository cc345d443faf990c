// MemC_c: fixed-size byte buffer with bounded word access.
#include "shell/MemC_c.h"

#include <cstring>
#include <new>

MemC_c::MemC_c(int32_t size, void* memory)
{
    size_ = size > 0 ? size : 0;
    if (memory)
        data_ = static_cast<uint8_t*>(memory);
    else
    {
        // The sum is unsigned, so a size of 2147483647 does not overflow, and a size of 0 still
        // allocates one byte.
        data_ = new (std::nothrow) uint8_t[static_cast<uint32_t>(size_) + 1u];
        owns_ = data_ != nullptr;
        if (!data_) size_ = 0;
    }
}

MemC_c::~MemC_c()
{
    if (owns_) delete[] data_;
    data_ = nullptr;
    size_ = 0;
}

bool MemC_c::setData(const void* source, int32_t length)
{
    if (!source || !data_) return false;
    if (length < 0) length = 0;
    if (length > size_) length = size_;
    if (length < size_) std::memset(data_, 0, static_cast<size_t>(size_));
    std::memcpy(data_, source, static_cast<size_t>(length));
    return true;
}

bool MemC_c::getWordAddress(int32_t i, uint8_t** address) const
{
    // Only whole words count: a buffer of 10 bytes has words 0 and 1, and its bytes 8 and 9 cannot
    // be reached here.
    if (!data_ || i < 0 || i >= size_ / 4) return false;
    *address = data_ + static_cast<int64_t>(i) * 4;
    return true;
}

bool MemC_c::getWord(int32_t i, uint32_t* value) const
{
    uint8_t* address = nullptr;
    if (!getWordAddress(i, &address))
    {
        *value = 0;
        return false;
    }
    std::memcpy(value, address, 4);
    return true;
}

int32_t MemC_c::checksum16() const
{
    if (!data_) return -1;
    uint32_t sum = 0;
    // Masking in each round keeps the sum below 65536 and so clear of overflow; the bytes 1, 2, 3
    // give 1 + 512 + 3 = 516.
    for (int32_t i = 0; i < size_; ++i)
        sum = (sum + (i & 1 ? data_[i] * 256u : data_[i])) & 0xFFFFu;
    return static_cast<int32_t>(sum);
}
