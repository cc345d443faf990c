// The audio bus: layout tracking, widening writers and readers, clearing of
// the arrays a sub-block used.
#include "instrument/InBuffer2_c.h"

#include "services/Float4.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <new>
#include <utility>

namespace
{

constexpr int kScratch1 = 1;
constexpr int kScratch3 = 3;
constexpr int kPadFloats = 5; // owned arrays hold capacity + 5 floats

} // namespace

InBuffer2_c::~InBuffer2_c() = default;

// ------------------------------------------------------------------ set-up

int InBuffer2_c::arrayCount() const
{
    // Channels from the third on sit two places up, so the highest index in use is channels + 1.
    // Three channels use arrays 0, 2 and 4 and need five slots, six channels need eight. One
    // channel gets no scratch array, two get scratch 1 between their own arrays.
    if (channels_ <= 1) return 1;
    if (channels_ == 2) return 3;
    return channels_ + 2;
}

void InBuffer2_c::allocateOwned()
{
    // Everything owned is released before anything new is requested, so the old samples are gone
    // whatever happens next. clearOwned must follow to drop pending clears that were marked for
    // the old arrays.
    for (auto& a : owned_)
        a.reset();
    // On an external bus the channel pointers belong to the host and survive a change of capacity.
    // On an owned bus they would dangle after the resets above.
    for (auto& p : arrays_)
        p = external_ ? p : nullptr;
    const size_t floats = static_cast<size_t>(capacity_) + kPadFloats;
    auto allocate = [&](int index)
    {
        // The nothrow form yields null on failure instead of throwing. The null is kept in both
        // tables and validate turns it into an invalid bus.
        owned_[index].reset(new (std::nothrow) float[floats]());
        arrays_[index] = owned_[index].get();
    };
    if (external_)
    {
        // Scratch 1 takes a mono write onto wider content, and a stereo write onto six channels
        // needs scratch 3 as well. A one-channel bus needs neither.
        if (channels_ >= 2) allocate(kScratch1);
        if (channels_ >= 3) allocate(kScratch3);
        return;
    }
    for (int i = 0; i < arrayCount(); ++i)
        allocate(i);
}

void InBuffer2_c::validate()
{
    bool allocated = true;
    if (external_)
    {
        if (channels_ >= 2 && !owned_[kScratch1]) allocated = false;
        if (channels_ >= 3 && !owned_[kScratch3]) allocated = false;
    }
    else
    {
        for (int i = 0; i < arrayCount(); ++i)
            if (!owned_[i]) allocated = false;
    }
    // An external bus can be valid before its channel arrays are known. Only the scratch arrays
    // are checked for it, and noteUsableChannels deals with the missing channels.
    valid_ = capacity_ > 0 && channels_ > 0 && allocated && silence_ != nullptr;
    noteUsableChannels();
}

void InBuffer2_c::noteUsableChannels()
{
    // Folds validity, channel count and missing arrays into one number, so that usable() is a
    // single compare. One null channel makes the whole bus unusable, not just that channel. It has
    // to run again after every change to arrays_ or valid_.
    usableChannels_ = valid_ ? channels_ : 0;
    for (int c = 0; c < channels_; ++c)
        if (!arrays_[kChannelArray[c]]) usableChannels_ = 0; // external channels not given yet
}

void InBuffer2_c::clearOwned()
{
    // The owned arrays are zeroed in full below, padding included, so clears still pending have
    // nothing left to do.
    staleArrays_ = 0;
    staleLength_ = 0;
    const size_t floats = static_cast<size_t>(capacity_) + kPadFloats;
    for (auto& a : owned_)
        if (a) std::fill_n(a.get(), floats, 0.0f);
}

void InBuffer2_c::initExternal(const char* name, int capacity, int channels, const float* silence)
{
    // Bad arguments leave the bus exactly as it was, and nothing is reported. Callers find out
    // through isValid.
    if (channels > kMaxChannels || channels < 1 || !silence || capacity <= 0) return;
    name_ = name ? name : "unnamed";
    external_ = true;
    capacity_ = capacity;
    channels_ = channels;
    silence_ = silence;
    clearPerVoice_ = false;
    clearPerSubBlock_ = true;
    // allocateOwned keeps the pointers of an external bus, so those of an earlier set-up must be
    // dropped here. The bus then stays unusable until setExternalChannels supplies the channels.
    for (auto& p : arrays_)
        p = nullptr;
    allocateOwned();
    validate();
    clearOwned();
}

void InBuffer2_c::init(const char* name, int capacity, int channels, const float* silence,
                       bool clearPerVoice, bool clearPerSubBlock)
{
    if (capacity <= 0 || channels < 1 || channels > kMaxChannels || !silence) return;
    name_ = name ? name : "unnamed";
    external_ = false;
    capacity_ = capacity;
    channels_ = channels;
    silence_ = silence;
    clearPerVoice_ = clearPerVoice;
    clearPerSubBlock_ = clearPerSubBlock;
    allocateOwned();
    validate();
    clearOwned();
}

void InBuffer2_c::setCapacity(int capacity)
{
    // A bus that is not valid cannot be resized. It has to go through init or initExternal first.
    if (!valid_ || capacity <= 0) return;
    capacity_ = capacity;
    allocateOwned();
    validate();
    clearOwned();
    // The next begin-block marks previousLength_ samples for clearing, so that length must not
    // reach past the new, perhaps shorter, arrays.
    previousLength_ = std::min(previousLength_, capacity_);
    subBlockLength_ = std::min(subBlockLength_, capacity_);
    writeOffset_ = 0;
}

void InBuffer2_c::setExternalChannels(float* const* channels)
{
    if (!external_ || !channels) return;
    // The caller passes pointers in channel order, and they are spread over the array slots. Entry
    // 2 goes to array 4, for example, which leaves scratch 3 untouched.
    for (int c = 0; c < channels_; ++c)
        arrays_[kChannelArray[c]] = channels[c];
    noteUsableChannels();
}

// ------------------------------------------------------------------ helpers

void InBuffer2_c::addInto(float* destination, const float* source, int n)
{
    int i = 0;
    // With n = 10 two steps of four cover samples 0 to 7 and the loop after it adds 8 and 9.
    // Nothing past n is read or written.
    for (; i + 4 <= n; i += 4)
        store4(destination + i, load4(destination + i) + load4(source + i));
    for (; i < n; ++i)
        destination[i] += source[i];
}

namespace
{
// Both channels in one pass, onto what the destination holds or onto zero.
// 0 + x turns -0 into +0 and keeps every other value. An addition onto
// content also tells whether any sum came out -0 (only -0 + -0 does).
template <bool kOnto> bool stereoSum(float* const* destination, const float* const* source, int n)
{
    float* const d[2] = {destination[0], destination[1]};
    const float* const s[2] = {source[0], source[1]};
    int i = 0;
#ifdef VELTRANA_FLOAT4_SSE2
    // The compare works on the bit pattern with only the sign bit set, because a float compare
    // treats -0 and +0 as equal.
    const __m128i negativeZero = _mm_set1_epi32(static_cast<int>(0x80000000u));
    __m128i found = _mm_setzero_si128();
#else
    bool found = false;
#endif
    for (; i + 4 <= n; i += 4)
        for (int c = 0; c < 2; ++c)
        {
            const Float4 sum = (kOnto ? load4(d[c] + i) : splat4(0.0f)) + load4(s[c] + i);
            store4(d[c] + i, sum);
            if constexpr (kOnto)
            {
#ifdef VELTRANA_FLOAT4_SSE2
                found = _mm_or_si128(found, _mm_cmpeq_epi32(_mm_castps_si128(sum.v), negativeZero));
#else
                for (const float x : sum.v)
                    found |= x == 0.0f && std::signbit(x);
#endif
            }
        }
    // The last n % 4 samples are checked on their own, since a single -0 there matters as much as
    // one in the vector part.
    bool tailFound = false;
    for (; i < n; ++i)
        for (int c = 0; c < 2; ++c)
        {
            d[c][i] = (kOnto ? d[c][i] : 0.0f) + s[c][i];
            tailFound |= d[c][i] == 0.0f && std::signbit(d[c][i]);
        }
#ifdef VELTRANA_FLOAT4_SSE2
    // Stored onto zero, no result can be -0, so the answer is true without looking at what was
    // found.
    return kOnto ? !tailFound && _mm_movemask_epi8(found) == 0 : true;
#else
    return kOnto ? !tailFound && !found : true;
#endif
}
} // namespace

void InBuffer2_c::storePlusZero2(float* const* destination, const float* const* source, int n)
{
    stereoSum<false>(destination, source, n);
}

bool InBuffer2_c::addInto2(float* const* destination, const float* const* source, int n)
{
    return stereoSum<true>(destination, source, n);
}

bool InBuffer2_c::allQuiet(const float* samples, int n, float threshold)
{
    // The loop has no early exit and takes a level equal to the threshold as quiet. A NaN fails
    // the compare, so a block with a NaN in it is not quiet.
    bool quiet = true;
    for (int i = 0; i < n; ++i)
        quiet &= std::fabs(samples[i]) <= threshold;
    return quiet;
}

namespace
{
// The silence block's zeros, stored from a register sixteen floats a step (a
// short copy through memcpy costs more than it moves).
inline void storeZeros(float* a, int n)
{
    const Float4 zero = splat4(0.0f);
    int i = 0;
    for (; i + 16 <= n; i += 16)
    {
        store4(a + i, zero);
        store4(a + i + 4, zero);
        store4(a + i + 8, zero);
        store4(a + i + 12, zero);
    }
    for (; i + 4 <= n; i += 4)
        store4(a + i, zero);
    for (; i < n; ++i)
        a[i] = 0.0f;
}
} // namespace

void InBuffer2_c::clearArray(int index, int n) const
{
    float* a = arrays_[index];
    // The length is cut to the capacity, and a missing array or a length of zero or less does
    // nothing, so callers can pass offset plus region unchecked.
    n = std::min(n, capacity_);
    if (a && n > 0) storeZeros(a, n);
}

void InBuffer2_c::markStale(int index, int n)
{
    // All marked arrays share one length, the longest asked for. An array may get more zeros than
    // it needs but not fewer. Marking 64 and then 32 samples leaves 64. A zero length sets no bit,
    // so a set bit comes with a positive length.
    if (n <= 0) return;
    staleArrays_ |= 1u << index;
    staleLength_ = std::max(staleLength_, n);
}

void InBuffer2_c::settleNow() const
{
    const int n = std::min(staleLength_, capacity_);
    // Each round handles the lowest set bit and then removes it. The mask 0b101 clears array 0,
    // then array 2, and ends.
    if (n > 0)
        for (unsigned stale = staleArrays_; stale != 0; stale &= stale - 1)
            if (float* a = arrays_[std::countr_zero(stale)]) storeZeros(a, n);
    staleArrays_ = 0;
    staleLength_ = 0;
}

void InBuffer2_c::markUsedArrays(int n)
{
    // Picks the arrays by the layout the sub-block ended with. Mono content marks array 0 alone,
    // so whatever narrows a bus to mono has to clear the other arrays itself, as collapseToMono
    // does.
    if (contentMono_)
    {
        markStale(0, n);
    }
    else if (contentStereo_)
    {
        if (scratch1Used_) markStale(kScratch1, n);
        markStale(0, n);
        markStale(2, n);
    }
    else if (contentSix_)
    {
        // A stereo write onto six channels fills both scratch arrays but sets only scratch3Used_,
        // so that flag must also mark scratch 1.
        if (scratch1Used_ || scratch3Used_) markStale(kScratch1, n);
        if (scratch3Used_) markStale(kScratch3, n);
        for (int c = 0; c < kMaxChannels; ++c)
            markStale(kChannelArray[c], n);
    }
}

void InBuffer2_c::beginBlockNow(int n)
{
    // A length that does not fit is ignored, and the state of the previous sub-block stays in
    // force. Zero is accepted.
    if (!valid_ || n > capacity_ || n < 0) return;
    subBlockLength_ = n;
    if (external_)
    {
        // The channel arrays are the host's and are not cleared here, only the owned scratch
        // arrays.
        if (scratch1Used_ || scratch3Used_) markStale(kScratch1, previousLength_);
        if (scratch3Used_) markStale(kScratch3, previousLength_);
    }
    else if (lastAccess_ != kAccessNone)
    {
        // Must run before the lines below, which overwrite the old length and the layout and
        // scratch flags it decides by.
        markUsedArrays(previousLength_);
    }
    previousLength_ = n;
    contentMono_ = contentStereo_ = contentSix_ = false;
    scratch1Used_ = scratch3Used_ = false;
    monoIntoScratch_ = false;
    plusZeroed_ = false;
    lastAccess_ = kAccessNone;
    writeOffset_ = 0;
    // Ends the voices' shared write, so the next voice goes through a full open again.
    openVoiceWrite_ = 0;
}

int InBuffer2_c::regionLength() const
{
    // The part of the sub-block that still fits behind the write offset. With capacity 100, offset
    // 64 and a sub-block of 64 it is 36, and it is 0 once the offset reaches the capacity.
    return std::clamp(std::min(subBlockLength_, capacity_ - writeOffset_), 0, capacity_);
}

void InBuffer2_c::copyLeftToRight(int n)
{
    settle();
    if (!usable(2) || !fits(n)) return;
    plusZeroed_ = false;
    // Only samples change here, not the layout flags, so a bus holding mono content still reads as
    // mono afterwards.
    std::memcpy(arrays_[2] + writeOffset_, arrays_[0] + writeOffset_, sizeof(float) * n);
}

void InBuffer2_c::advance(int n)
{
    // An owned bus that is cleared per voice or per sub-block stays at offset 0. Other buses lay
    // successive sub-blocks one behind the other until resetOffset or a begin-block.
    if (external_ || (!clearPerVoice_ && !clearPerSubBlock_)) writeOffset_ += n;
}

// ------------------------------------------------------------------ writers

bool InBuffer2_c::getMonoWrite(float** out, bool raw)
{
    settle();
    // A raw write goes straight to array 0 whatever the layout, and is granted on external buses
    // only.
    if (!out || !usable(1) || (raw && !external_)) return false;
    plusZeroed_ = false;
    float* p = arrays_[0];
    monoIntoScratch_ = false;
    // Mono samples written straight into array 0 would reach the left side alone. They are
    // collected in scratch 1, and endMonoWrite adds them to every channel.
    if (!raw && (contentStereo_ || contentSix_))
    {
        if (scratch1Used_) clearArray(kScratch1, writeOffset_ + regionLength());
        p = arrays_[kScratch1];
        scratch1Used_ = true;
        monoIntoScratch_ = true;
    }
    lastAccess_ = kAccessMono;
    *out = p + writeOffset_;
    return true;
}

void InBuffer2_c::endMonoWrite()
{
    settle();
    const int n = regionLength();
    const int o = writeOffset_;
    if (monoIntoScratch_ && contentStereo_)
    {
        addInto(arrays_[0] + o, arrays_[kScratch1] + o, n);
        addInto(arrays_[2] + o, arrays_[kScratch1] + o, n);
    }
    else if (monoIntoScratch_ && contentSix_)
    {
        for (int c = 0; c < kMaxChannels; ++c)
            addInto(arrays_[kChannelArray[c]] + o, arrays_[kScratch1] + o, n);
    }
    monoIntoScratch_ = false;
    lastAccess_ = kAccessClosed;
    // Existing content keeps its layout. Only an empty bus becomes mono, and that happens at the
    // close, not at the open.
    if (!contentMono_ && !contentStereo_ && !contentSix_) contentMono_ = true;
}

bool InBuffer2_c::getStereoWriteNow(float** left, float** right)
{
    settle();
    if (!left || !right || !usable(2)) return false;
    plusZeroed_ = false;
    const int o = writeOffset_;
    if (contentMono_)
    {
        // The right side gets its own copy of the mono signal before the writer adds to it.
        // Without the copy, the earlier content would be heard on the left only. The copy covers
        // the whole sub-block, even if the writer fills less.
        std::memcpy(arrays_[2] + o, arrays_[0] + o, sizeof(float) * regionLength());
        contentMono_ = false;
        contentStereo_ = true;
        *left = arrays_[0];
        *right = arrays_[2];
    }
    else if (contentSix_)
    {
        // Scratch 1 may hold a mono write, a downmix or an earlier stereo write. Those samples
        // must go, since endStereoWriteNow adds the whole region and would mix them in a second
        // time.
        if (scratch1Used_ || scratch3Used_) clearArray(kScratch1, o + regionLength());
        if (scratch3Used_) clearArray(kScratch3, o + regionLength());
        scratch3Used_ = true;
        *left = arrays_[kScratch1];
        *right = arrays_[kScratch3];
    }
    else
    {
        *left = arrays_[0];
        *right = arrays_[2];
    }
    *left += o;
    *right += o;
    lastAccess_ = kAccessStereo;
    return true;
}

bool InBuffer2_c::getStereoOverwrite(float** left, float** right, int n)
{
    // The caller replaces samples instead of adding, so any content or open write of this
    // sub-block rules it out. The caller can then fall back on getStereoWrite.
    if (!left || !right || !usable(2) || !fits(n) || lastAccess_ != kAccessNone || contentMono_ ||
        contentStereo_ || contentSix_)
        return false;
    const int o = writeOffset_;
    // Takes the place of settle here, since zeros under the n samples would be overwritten at
    // once. In return the caller must really store all n samples, or old sound remains.
    settleAround(o, n);
    plusZeroed_ = false;
    *left = arrays_[0] + o;
    *right = arrays_[2] + o;
    lastAccess_ = kAccessStereo;
    return true;
}

void InBuffer2_c::settleAround(int o, int n)
{
    // The pending clears, but not of what the writer is about to store.
    constexpr unsigned written = (1u << 0) | (1u << 2);
    if (const unsigned stale = staleArrays_ & written)
    {
        // Only what lies before and after the n samples is cleared.
        if (o > 0 || staleLength_ > o + n) clearAround(stale, o, n);
        // Removing both bits keeps settle below from clearing these arrays again. The length may
        // only fall to zero when no other array is waiting, because scratch arrays share it.
        staleArrays_ &= ~written;
        if (!staleArrays_) staleLength_ = 0;
    }
    settle();
}

void InBuffer2_c::clearAround(unsigned arrays, int o, int n)
{
    // If the write starts behind the stale part, the head is the whole stale length and the tail
    // comes out negative, which skips it. Offset 100 with 64 stale samples clears 0 to 63 and
    // nothing more.
    const int head = std::min(o, staleLength_);
    const int tail = staleLength_ - (o + n);
    for (const int a : {0, 2})
    {
        if (!(arrays & (1u << a))) continue;
        if (head > 0) clearArray(a, head);
        if (tail > 0) std::fill(arrays_[a] + o + n, arrays_[a] + staleLength_, 0.0f);
    }
}

void InBuffer2_c::endStereoWriteNow()
{
    settle();
    // Adds only if a stereo write is open. A close without one would otherwise add old scratch
    // samples to the content.
    if (contentSix_ && lastAccess_ == kAccessStereo)
    {
        const int n = regionLength();
        const int o = writeOffset_;
        // Left goes to channels 0 and 4, right to channels 1 and 5. Channels 2 and 3, in arrays 4
        // and 5, get nothing from a stereo writer.
        addInto(arrays_[0] + o, arrays_[kScratch1] + o, n);
        addInto(arrays_[6] + o, arrays_[kScratch1] + o, n);
        addInto(arrays_[2] + o, arrays_[kScratch3] + o, n);
        addInto(arrays_[7] + o, arrays_[kScratch3] + o, n);
    }
    lastAccess_ = kAccessClosed;
    if (!contentStereo_ && !contentSix_)
    {
        contentMono_ = false;
        contentStereo_ = true;
    }
}

bool InBuffer2_c::getSixWrite(float** out)
{
    settle();
    if (!out || !usable(6)) return false;
    plusZeroed_ = false;
    const int o = writeOffset_;
    const size_t bytes = sizeof(float) * regionLength();
    // Widening copies existing content to the channels that getSixRead would have mapped it to, so
    // the signal is the same before and after. Arrays 4 and 5 are left alone.
    if (contentMono_)
    {
        std::memcpy(arrays_[2] + o, arrays_[0] + o, bytes);
        std::memcpy(arrays_[6] + o, arrays_[0] + o, bytes);
        std::memcpy(arrays_[7] + o, arrays_[0] + o, bytes);
    }
    else if (contentStereo_)
    {
        std::memcpy(arrays_[6] + o, arrays_[0] + o, bytes);
        std::memcpy(arrays_[7] + o, arrays_[2] + o, bytes);
    }
    contentMono_ = contentStereo_ = false;
    // The layout changes at the open, unlike a stereo write onto an empty bus, because the copies
    // above have already made the content six channels wide.
    contentSix_ = true;
    for (int c = 0; c < kMaxChannels; ++c)
        out[c] = arrays_[kChannelArray[c]] + o;
    lastAccess_ = kAccessSix;
    return true;
}

void InBuffer2_c::endSixWrite()
{
    contentMono_ = contentStereo_ = false;
    contentSix_ = true;
    lastAccess_ = kAccessClosed;
}

void InBuffer2_c::writeMono(const float* samples, int n)
{
    if (!samples || !fits(n) || !usable(1)) return;
    // Refuses while another writer has the bus open, since opening again would disturb that
    // writer's scratch and access state.
    if (lastAccess_ != kAccessNone && lastAccess_ != kAccessClosed) return;
    // A quiet signal does not open the bus, so an empty bus keeps no layout and later stages can
    // skip it.
    if (allQuiet(samples, n, kWriteThreshold)) return;
    float* p = nullptr;
    if (!getMonoWrite(&p, false)) return;
    std::memcpy(p, samples, sizeof(float) * n);
    endMonoWrite();
}

void InBuffer2_c::writeStereo(const float* left, const float* right, int n)
{
    if (!left || !right || !fits(n) || !usable(2)) return;
    if (lastAccess_ != kAccessNone && lastAccess_ != kAccessClosed) return;
    // Both sides must be quiet to skip the write. If one is louder, the quiet side is written too.
    if (allQuiet(left, n, kWriteThreshold) && allQuiet(right, n, kWriteThreshold)) return;
    float* l = nullptr;
    float* r = nullptr;
    if (!getStereoWrite(&l, &r)) return;
    std::memcpy(l, left, sizeof(float) * n);
    std::memcpy(r, right, sizeof(float) * n);
    endStereoWrite();
}

// ------------------------------------------------------------------ mixing

void InBuffer2_c::addScaled(float* destination, const float* source, int n,
                            const float* gains) const
{
    int i = 0;
    // Steps of four never straddle two gains, as each gain covers eight samples: i = 0 and 4 use
    // gains[0], i = 8 uses gains[1]. For n = 20 the caller must supply three gains.
    for (; i + 4 <= n; i += 4)
        store4(destination + i, load4(destination + i) + load4(source + i) * splat4(gains[i >> 3]));
    for (; i < n; ++i)
        destination[i] += source[i] * gains[i >> 3];
}

void InBuffer2_c::copyScaled(float* destination, const float* source, int n,
                             const float* gains) const
{
    int i = 0;
    for (; i + 4 <= n; i += 4)
        store4(destination + i, load4(source + i) * splat4(gains[i >> 3]));
    for (; i < n; ++i)
        destination[i] = source[i] * gains[i >> 3];
}

void InBuffer2_c::combineArrays(float* const* to, float* const* from, int count, int n,
                                const float* gains, bool add) const
{
    for (int c = 0; c < count; ++c)
    {
        if (gains)
            add ? addScaled(to[c], from[c], n, gains) : copyScaled(to[c], from[c], n, gains);
        else if (add)
            addInto(to[c], from[c], n);
        else
            std::memmove(to[c], from[c], sizeof(float) * n);
    }
}

bool InBuffer2_c::combine(InBuffer2_c& other, int n, bool forceWide, const float* gains, bool add)
{
    // Each bus is checked from its own write offset, and the two offsets may differ. A bus cannot
    // be combined with itself.
    if (&other == this || !fits(n) || !other.fits(n)) return false;
    // Stereo added onto a bus that holds nothing (a bypassed slot's usual
    // case): 0 + x stored in one pass, with the state the stereo branch
    // below leaves, without its opening and closing calls.
    if (add && !gains && other.contentStereo_ && lastAccess_ == kAccessNone && !contentMono_ &&
        !contentStereo_ && !contentSix_ && usable(2) && other.usable(2))
    {
        const int o = writeOffset_;
        settleAround(o, n);
        other.settle();
        const int p = other.writeOffset_;
        float* const to[2] = {arrays_[0] + o, arrays_[2] + o};
        const float* const from[2] = {other.arrays_[0] + p, other.arrays_[2] + p};
        storePlusZero2(to, from, n);
        lastAccess_ = kAccessClosed;
        contentStereo_ = true;
        // Only a write over the whole sub-block from offset 0 qualifies for moveFrom, which hands
        // over complete arrays.
        plusZeroed_ = o == 0 && n == subBlockLength_;
        return true;
    }
    bool opened = false;
    float* to[kMaxChannels] = {};
    float* from[kMaxChannels] = {};
    // forceWide sends mono content to the stereo branch, where getStereoRead returns array 0 for
    // both sides.
    if (!forceWide && other.contentMono_)
    {
        if ((opened = getMonoWrite(&to[0], false)))
        {
            if (other.getMonoRead(&from[0], false)) combineArrays(to, from, 1, n, gains, add);
            endMonoWrite();
        }
    }
    else if (other.contentStereo_ || forceWide)
    {
        // Added onto a bus that holds nothing: 0 + x, stored without the clear.
        const bool ontoNothing = add && !gains && getStereoOverwrite(&to[0], &to[1], n);
        bool clean = false;
        if ((opened = ontoNothing || getStereoWrite(&to[0], &to[1])))
        {
            const bool read = other.getStereoRead(&from[0], &from[1]);
            if (ontoNothing && read)
                storePlusZero2(to, from, n);
            else if (ontoNothing)
                for (int c = 0; c < 2; ++c)
                    std::fill(to[c], to[c] + n, 0.0f);
            else if (read && add && !gains)
                // Onto stereo content over the whole sub-block: it stays
                // movable while no sum came out -0.
                clean = addInto2(to, from, n) && contentStereo_ && !scratch3Used_ &&
                        writeOffset_ == 0 && n == subBlockLength_;
            else if (read)
                combineArrays(to, from, 2, n, gains, add);
            endStereoWrite();
            // Has to come after the open, which resets the flag. It stays false on every path that
            // did not check the sums.
            plusZeroed_ = clean;
        }
    }
    else if (other.contentSix_)
    {
        if ((opened = getSixWrite(to)))
        {
            if (other.getSixRead(from)) combineArrays(to, from, kMaxChannels, n, gains, add);
            endSixWrite();
        }
    }
    // If nothing was opened, for instance because the source has no layout, the source's access
    // state is taken over. A source that was written but is silent thus marks this bus as written
    // too.
    if (lastAccess_ == kAccessNone) lastAccess_ = other.lastAccess_;
    return opened;
}

bool InBuffer2_c::mixFrom(InBuffer2_c& other, int n, bool forceWide, const float* gains)
{
    return combine(other, n, forceWide, gains, true);
}

bool InBuffer2_c::copyFrom(InBuffer2_c& other, int n, bool forceWide, const float* gains)
{
    return combine(other, n, forceWide, gains, false);
}

bool InBuffer2_c::moveFrom(InBuffer2_c& other, int n)
{
    constexpr unsigned channelArrays = (1u << 0) | (1u << 2);
    // Any condition that fails falls back to plain addition with the same audible result. Equal
    // capacities matter because each bus checks bounds against its own capacity_, which must still
    // be true of the arrays it receives. External arrays are not owned and cannot be exchanged.
    if (&other == this || !other.plusZeroed_ || !other.contentStereo_ ||
        lastAccess_ != kAccessNone || contentMono_ || contentStereo_ || contentSix_ || external_ ||
        other.external_ || !usable(2) || !other.usable(2) || capacity_ != other.capacity_ ||
        writeOffset_ != 0 || other.writeOffset_ != 0 || n != subBlockLength_ ||
        n != other.subBlockLength_ || (other.staleArrays_ & channelArrays))
        return combine(other, n, false, nullptr, true);
    // The arrays given away keep their pending clears; the ones taken hold
    // the content and zeros around it, as the addition would leave them.
    const unsigned carried = staleArrays_ & channelArrays;
    // A pending clear belongs to the array, not to the bus, so its bits travel with the swap. With
    // arrays 0, 1 and 2 waiting here, 0 and 2 move over to the other bus and scratch 1 stays
    // behind with its length.
    if (carried)
    {
        other.staleArrays_ |= carried;
        other.staleLength_ = std::max(other.staleLength_, staleLength_);
        staleArrays_ &= ~channelArrays;
        if (!staleArrays_) staleLength_ = 0;
    }
    // Owner and pointer are swapped together, so that arrays_[a] still points into owned_[a] on
    // both buses. No samples are copied.
    for (const int a : {0, 2})
    {
        std::swap(owned_[a], other.owned_[a]);
        std::swap(arrays_[a], other.arrays_[a]);
    }
    lastAccess_ = kAccessClosed;
    contentStereo_ = true;
    plusZeroed_ = true;
    // With its layout gone, the other bus marks no channel arrays at its next begin-block. The
    // clears carried over above are what zero the arrays it was given.
    other.contentStereo_ = false;
    other.plusZeroed_ = false;
    return true;
}

void InBuffer2_c::mixStereoScaled(InBuffer2_c& other, int n, float gain)
{
    // Sources that are not stereo are ignored without a report, mono ones included.
    if (&other == this || !other.contentStereo_ || !fits(n) || !other.fits(n)) return;
    float *l = nullptr, *r = nullptr, *sl = nullptr, *sr = nullptr;
    if (!getStereoWrite(&l, &r)) return;
    if (other.getStereoRead(&sl, &sr))
    {
        const Float4 g = splat4(gain);
        int i = 0;
        for (; i + 4 <= n; i += 4)
        {
            store4(l + i, load4(l + i) + load4(sl + i) * g);
            store4(r + i, load4(r + i) + load4(sr + i) * g);
        }
        for (; i < n; ++i)
        {
            l[i] += sl[i] * gain;
            r[i] += sr[i] * gain;
        }
    }
    endStereoWrite();
}

void InBuffer2_c::mixInto(float* left, float* right, int n) const
{
    settle();
    if (!left || !right || !valid_ || !fits(n)) return;
    const int o = writeOffset_;
    // The destination is the caller's own pair and is added to, not overwritten. Only mono and
    // stereo content is mixed, and this bus keeps its samples and layout.
    if (contentMono_ && arrays_[0])
    {
        addInto(left, arrays_[0] + o, n);
        addInto(right, arrays_[0] + o, n);
    }
    else if (contentStereo_ && arrays_[0] && arrays_[2])
    {
        addInto(left, arrays_[0] + o, n);
        addInto(right, arrays_[2] + o, n);
    }
}

void InBuffer2_c::collapseToMono(bool average)
{
    settle();
    if (!valid_ || !contentStereo_) return;
    plusZeroed_ = false;
    const int o = writeOffset_;
    const int n = regionLength();
    // With left 0.5 and right 0.1 the average gives 0.3. Without it the left channel stays as it
    // is and the right is dropped.
    if (average)
    {
        float* a0 = arrays_[0] + o;
        const float* a2 = arrays_[2] + o;
        for (int i = 0; i < n; ++i)
            a0[i] = (a0[i] + a2[i]) * 0.5f;
    }
    contentStereo_ = false;
    contentMono_ = true;
    // Begin-block clears just array 0 of a mono bus, so scratch 1 and array 2 must be zeroed now.
    // Otherwise their old samples would turn up under a later stereo or mono write.
    if (scratch1Used_) clearArray(kScratch1, o + n);
    scratch1Used_ = false;
    clearArray(2, o + n);
}

bool InBuffer2_c::isSilent() const
{
    settle();
    const int o = writeOffset_;
    const int n = regionLength();
    // Only the current sub-block from the write offset is looked at, and a level of exactly 1e-4
    // still counts as silent.
    if (contentMono_) return allQuiet(arrays_[0] + o, n, kSilentThreshold);
    if (contentStereo_)
        return allQuiet(arrays_[0] + o, n, kSilentThreshold) &&
               allQuiet(arrays_[2] + o, n, kSilentThreshold);
    return true;
}

// ------------------------------------------------------------------ readers

bool InBuffer2_c::getMonoRead(float** out, bool allowDownmix)
{
    settle();
    if (!out || !usable(1)) return false;
    const int o = writeOffset_;
    if (contentStereo_ || contentSix_)
    {
        if (!allowDownmix) return false;
        const int n = regionLength();
        float* s = arrays_[kScratch1] + o;
        const float* l = arrays_[0] + o;
        const float* r = arrays_[2] + o;
        // Averages channels 0 and 1, so 0.8 and 0.2 give 0.5. Further channels of six-channel
        // content are not included. The result lives in scratch 1 and lasts until the next use of
        // that array.
        for (int i = 0; i < n; ++i)
            s[i] = (r[i] + l[i]) * 0.5f;
        // The downmix now sits in scratch 1: a later mono writer must clear it.
        scratch1Used_ = true;
        *out = s;
        return true;
    }
    *out = arrays_[0] + o;
    return true;
}

bool InBuffer2_c::getStereoRead(float** left, float** right)
{
    settle();
    // Six-channel content is refused, not folded down. An empty bus is accepted and gives its two
    // channel arrays.
    if (!left || !right || !usable(2) || contentSix_) return false;
    const int o = writeOffset_;
    *left = arrays_[0] + o;
    *right = (contentMono_ ? arrays_[0] : arrays_[2]) + o;
    return true;
}

bool InBuffer2_c::getSixRead(float** out)
{
    settle();
    if (!out || !usable(6)) return false;
    // These maps mirror the copies getSixWrite makes: mono feeds channels 0, 1, 4 and 5, and
    // stereo repeats its pair on 4 and 5. Several pointers may therefore name the same array, so a
    // reader must not write through them.
    static constexpr int kMonoMap[kMaxChannels] = {0, 0, 4, 5, 0, 0};
    static constexpr int kStereoMap[kMaxChannels] = {0, 2, 4, 5, 0, 2};
    const int* map = contentMono_ ? kMonoMap : contentStereo_ ? kStereoMap : kChannelArray;
    for (int c = 0; c < kMaxChannels; ++c)
        out[c] = arrays_[map[c]] + writeOffset_;
    return true;
}
