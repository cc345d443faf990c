// A value one thread writes while another reads it, as a relaxed atomic that
// copies and converts like the plain value. Readers that use it several times
// read it once into a local.
#pragma once

#include <atomic>

template <class T> class Relaxed
{
public:
    Relaxed(T value = T()) : v_(value) {}
    Relaxed(const Relaxed& other) : v_(other.load()) {}
    Relaxed& operator=(const Relaxed& other)
    {
        store(other.load());
        return *this;
    }
    Relaxed& operator=(T value)
    {
        store(value);
        return *this;
    }
    operator T() const { return load(); }
    T load() const { return v_.load(std::memory_order_relaxed); }
    void store(T value) { v_.store(value, std::memory_order_relaxed); }

private:
    std::atomic<T> v_;
};
