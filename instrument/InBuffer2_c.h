// An audio bus of up to six channels that modules write into and read from.
//
// The bus remembers, per sub-block, which layout its content has (nothing,
// mono, stereo or six channels) and widens it only when a wider writer or
// reader comes: a mono signal read as stereo costs nothing (both channels point
// at array 0), and a mono writer onto stereo content writes into a scratch array
// that is added into both channels when the write closes. Begin-block clears
// exactly the arrays the previous sub-block used, so a bus that stays silent
// costs almost nothing.
//
// Channel c of the layout lives in array {0, 2, 4, 5, 6, 7}[c]; arrays 1 and 3
// are scratch. A writer opens the bus (getMonoWrite / getStereoWrite /
// getSixWrite), adds or copies its samples at the returned pointers and closes
// it with the matching end call; on a voice bus the voices of a sub-block
// share one stereo write instead (shareVoiceWrites).
#pragma once

#include <cstdint>
#include <memory>

class alignas(64) InBuffer2_c final
{
public:
    static constexpr int kMaxChannels = 6;
    static constexpr int kArrays = 8;
    static constexpr int kBlockFrames = 64;         // steps of the shared silence block
    static constexpr float kWriteThreshold = 1e-5f; // plain signals at or below are not written
    static constexpr float kSilentThreshold = 1e-4f;
    static constexpr int kChannelArray[kMaxChannels] = {0, 2, 4, 5, 6, 7};

    enum Access
    {
        kAccessNone = 0,
        kAccessMono = 1,
        kAccessStereo = 2,
        kAccessSix = 3,
        kAccessClosed = 4,
    };

    InBuffer2_c() = default;
    virtual ~InBuffer2_c();
    InBuffer2_c(const InBuffer2_c&) = delete;
    InBuffer2_c& operator=(const InBuffer2_c&) = delete;

    // A bus over channel arrays that come from outside (the host's outputs);
    // only the scratch arrays are owned.
    virtual void initExternal(const char* name, int capacity, int channels, const float* silence);
    virtual void init(const char* name, int capacity, int channels, const float* silence,
                      bool clearPerVoice, bool clearPerSubBlock);
    virtual void setCapacity(int capacity);
    virtual void setExternalChannels(float* const* channels);
    virtual int getChannelCount() const { return channels_; }
    virtual void copyLeftToRight(int n);
    // A bus nobody wrote since its last begin-block, at the same length,
    // already holds what a new one would set: nothing to do (writers set the
    // access first, so an untouched bus has no layout or scratch flags).
    virtual void beginBlock(int n)
    {
        if (lastAccess_ != kAccessNone || n != subBlockLength_ || n != previousLength_ ||
            writeOffset_ != 0 || external_)
            beginBlockNow(n);
    }
    virtual void writeMono(const float* samples, int n);
    virtual void writeStereo(const float* left, const float* right, int n);
    // Add (mixFrom) or copy (copyFrom) another bus in its layout, widened to
    // stereo when forceWide is set; gains, when given, hold one factor per 8
    // samples. False when this bus could not be opened.
    virtual bool mixFrom(InBuffer2_c& other, int n, bool forceWide, const float* gains);
    virtual bool copyFrom(InBuffer2_c& other, int n, bool forceWide, const float* gains);
    virtual void mixStereoScaled(InBuffer2_c& other, int n, float gain);
    // mixFrom without gains or widening, for a caller done with `other`:
    // onto a bus that holds nothing, stereo content that an addition onto
    // nothing wrote over a whole sub-block (so it holds no -0, and adding it
    // to zero changes no bit) changes places with this bus's channel arrays
    // instead of being added. `other` is then left written but silent.
    virtual bool moveFrom(InBuffer2_c& other, int n);
    virtual void advance(int n);
    virtual void resetOffset() { writeOffset_ = 0; }
    virtual void mixInto(float* left, float* right, int n) const;
    virtual void collapseToMono(bool average);
    virtual bool isSilent() const;
    virtual bool getMonoWrite(float** out, bool raw);
    // A settled bus without mono or six-channel content needs no copies or
    // scratch: that case, the common one, stays inline.
    bool getStereoWrite(float** left, float** right)
    {
        if (!left || !right || staleArrays_ || contentMono_ || contentSix_ || !usable(2))
            return getStereoWriteNow(left, right);
        plusZeroed_ = false;
        *left = arrays_[0] + writeOffset_;
        *right = arrays_[2] + writeOffset_;
        lastAccess_ = kAccessStereo;
        return true;
    }
    // A voice bus: the voices of a sub-block add into one stereo write. The
    // first getVoiceWrite opens it as getStereoWrite would, where n samples
    // fit, and closes it at once (a plain stereo write closes by flags
    // alone); the later ones until the next begin-block add at the same
    // place, for the cost of a compare. Only voices may touch the bus in
    // between. On other buses, or onto six-channel content, every writer
    // opens and closes its own (endVoiceWrite).
    void shareVoiceWrites(bool on) { shareVoiceWrites_ = on; }
    bool fitsVoiceWrite(int n) const { return (n > 0 && openVoiceWrite_ == n) || fits(n); }
    bool getVoiceWrite(int n, float** left, float** right)
    {
        if (n > 0 && openVoiceWrite_ == n)
        {
            *left = arrays_[0] + writeOffset_;
            *right = arrays_[2] + writeOffset_;
            return true;
        }
        if (!fits(n) || !getStereoWrite(left, right)) return false;
        // Shared only where the pointers are the channels' own arrays, which
        // a later writer works out again from the write offset.
        if (shareVoiceWrites_ && !contentSix_)
        {
            endStereoWrite();
            openVoiceWrite_ = n;
        }
        return true;
    }
    void endVoiceWrite()
    {
        if (openVoiceWrite_ == 0) endStereoWrite();
    }
    virtual bool getSixWrite(float** out);
    // getStereoWrite for a writer that stores (not adds) every sample of the
    // next n of both channels; only while the bus holds nothing this
    // sub-block, else false and nothing happens. Closed by endStereoWrite.
    virtual bool getStereoOverwrite(float** left, float** right, int n);
    virtual bool getMonoRead(float** out, bool allowDownmix);
    virtual bool getStereoRead(float** left, float** right);
    virtual bool getSixRead(float** out);
    virtual void endMonoWrite();
    void endStereoWrite()
    {
        if (staleArrays_ || contentSix_)
        {
            endStereoWriteNow();
            return;
        }
        lastAccess_ = kAccessClosed;
        contentMono_ = false;
        contentStereo_ = true;
    }
    virtual void endSixWrite();
    virtual void setUserFlag(bool on) { userFlag_ = on; }
    // destination[i] += (or =) source[i] x gains[i / 8].
    virtual void addScaled(float* destination, const float* source, int n,
                           const float* gains) const;
    virtual void copyScaled(float* destination, const float* source, int n,
                            const float* gains) const;

    const char* getName() const { return name_; }
    bool isValid() const { return valid_; }
    bool isExternal() const { return external_; }
    bool clearsPerVoice() const { return clearPerVoice_; }
    bool clearsPerSubBlock() const { return clearPerSubBlock_; }
    bool getUserFlag() const { return userFlag_; }
    int getCapacity() const { return capacity_; }
    int getLastAccess() const { return lastAccess_; }
    bool isMono() const { return contentMono_; }
    bool isStereo() const { return contentStereo_; }
    bool isSix() const { return contentSix_; }
    int getSubBlockLength() const { return subBlockLength_; }
    int getWriteOffset() const { return writeOffset_; }
    const float* getArray(int i) const
    {
        settle();
        return i >= 0 && i < kArrays ? arrays_[i] : nullptr;
    }

private:
    friend struct InBuffer2Probe; // tests drive the out-of-line stereo write on its own

    // The stereo write in every state: copies mono content, writes six-channel
    // content through scratch.
    bool getStereoWriteNow(float** left, float** right);
    void endStereoWriteNow();
    bool combine(InBuffer2_c& other, int n, bool forceWide, const float* gains, bool add);
    void combineArrays(float* const* to, float* const* from, int count, int n, const float* gains,
                       bool add) const;
    void allocateOwned();
    void validate();
    void clearOwned();
    void beginBlockNow(int n);
    void markUsedArrays(int n);
    void markStale(int index, int n);
    // Runs the clears begin-block marked; every access to the arrays first.
    // The check stays inline and the clears out of line, so the accessors
    // need no register saves for them.
    void settle() const
    {
        if (staleArrays_) settleNow();
    }
    [[gnu::noinline]] void settleNow() const;
    // The clears an overwriting stereo writer of [o, o + n) still needs.
    void settleAround(int o, int n);
    // getStereoOverwrite's clears of the stale samples around [o, o + n).
    [[gnu::noinline]] void clearAround(unsigned arrays, int o, int n);
    void clearArray(int index, int n) const;
    // Valid, with at least minChannels channels and every channel's array
    // given (worked out whenever the arrays change).
    bool usable(int minChannels) const { return usableChannels_ >= minChannels; }
    void noteUsableChannels();
    // n samples fit from the write offset
    bool fits(int n) const { return n > 0 && writeOffset_ >= 0 && n <= capacity_ - writeOffset_; }
    int regionLength() const; // the sub-block's length from the write offset, within capacity
    int arrayCount() const;
    static void addInto(float* destination, const float* source, int n);
    // Both channels of a stereo pair in one pass, into two distinct arrays.
    static void storePlusZero2(float* const* destination, const float* const* source, int n);
    // True when no sum came out -0.
    static bool addInto2(float* const* destination, const float* const* source, int n);
    static bool allQuiet(const float* samples, int n, float threshold);

    // What every sub-block's calls read sits in the object's first cache
    // line, the channel arrays in the second: a bus touched in passing costs
    // one or two lines.
    int lastAccess_ = kAccessNone;
    int subBlockLength_ = 0;
    int previousLength_ = 0;           // length at which the arrays were last written
    int writeOffset_ = 0;              // frames into the host block
    int capacity_ = 0;                 // samples per array
    int usableChannels_ = 0;           // channels_ while usable, else 0
    int channels_ = 0;                 // 1..6 once initialised
    mutable unsigned staleArrays_ = 0; // bit i: array i awaits its clear
    mutable int staleLength_ = 0;      // samples from 0 that the clear covers
    bool clearPerVoice_ = false;
    bool clearPerSubBlock_ = false;
    bool valid_ = false;
    bool external_ = false;
    bool contentMono_ = false; // at most one of the three is set
    bool contentStereo_ = false;
    bool contentSix_ = false;
    bool scratch1Used_ = false;
    bool scratch3Used_ = false;
    bool plusZeroed_ = false;      // arrays 0 and 2 hold 0 + x over the whole sub-block
    bool monoIntoScratch_ = false; // the open mono write went to scratch 1
    bool userFlag_ = true;
    bool shareVoiceWrites_ = false; // a voice bus
    int openVoiceWrite_ = 0;        // samples of the voices' shared write this sub-block, else 0
    alignas(64) float* arrays_[kArrays] = {};
    const char* name_ = "unnamed";
    const float* silence_ = nullptr;          // shared block of kBlockFrames zeros
    std::unique_ptr<float[]> owned_[kArrays]; // capacity + 5 floats each
};
