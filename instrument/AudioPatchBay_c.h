// The table of audio routes: each route hands a buffer pair to every module of
// one module-table row, either at once (unconditional) or whenever a module
// parameter has a given value and the index lies in the route's range
// (conditional). Tables have a fixed capacity given at construction; they only
// grow, and a route that does not fit is dropped.
#pragma once

#include <cstdint>
#include <memory>

class InBuffer2_c;
class Part_c;

class AudioPatchBay_c
{
public:
    struct Route
    {
        const char* label = nullptr;
        int32_t row = -1; // module-table row whose modules receive the buffers
        InBuffer2_c* bufferA = nullptr;
        InBuffer2_c* bufferB = nullptr;
        int16_t indexLow = -1; // index range of a conditional route; -1 for none
        int16_t indexHigh = -1;
        Part_c* module = nullptr; // module whose parameter is tested
        int16_t paramIndex = -1;  // -1: no parameter test
        int16_t paramValue = -1;
    };

    // One module-table row: the modules that receive a route's buffers.
    struct ListenerRow
    {
        Part_c* const* modules = nullptr;
        int count = 0;
    };

    enum Table
    {
        kUnconditional = 0,
        kConditional = 1,
    };

    AudioPatchBay_c(int unconditionalCapacity, int conditionalCapacity);
    virtual ~AudioPatchBay_c();
    AudioPatchBay_c(const AudioPatchBay_c&) = delete;
    AudioPatchBay_c& operator=(const AudioPatchBay_c&) = delete;

    // The rows stay owned by the caller and must outlive the patch bay's use.
    void setListenerGroups(const ListenerRow* rows, int rowCount);

    virtual void storeRoute(Table table, const Route& route);
    virtual void addRoute(const char* label, int row, int indexLow, int indexHigh,
                          InBuffer2_c* bufferA, InBuffer2_c* bufferB, Part_c* module,
                          int paramIndex, int paramValue);
    virtual void addRouteAnyRange(const char* label, int row, InBuffer2_c* bufferA,
                                  InBuffer2_c* bufferB, Part_c* module, int paramIndex,
                                  int paramValue);
    // Fires every conditional route that holds for index k (in parameter set k).
    virtual void evaluate(int k);
    // Gives module M the buffers of the first conditional route that holds for
    // k and whose row lists M.
    virtual void refreshListener(Part_c* module, int k);
    virtual void fire(Table table, int k, int route);

    bool isValid() const { return valid_; }
    int getCount(Table table) const { return count_[table]; }
    int getCapacity(Table table) const { return capacity_[table]; }
    const Route* getRoute(Table table, int i) const;

private:
    bool holds(const Route& route, int k) const;
    bool rowListed(int row, const Part_c* module) const;

    std::unique_ptr<Route[]> routes_[2];
    int capacity_[2] = {};
    int count_[2] = {};
    const ListenerRow* rows_ = nullptr;
    int rowCount_ = 0;
    bool valid_ = false;
};
