// Control loop of the voice for modulator tests (see the header).
#include "support/ModulatorDriver.h"

#include <algorithm>

namespace
{
// The glide only needs to know that it belongs to a plug-in; it never reads it.
alignas(16) unsigned char gPluginStandIn[16];
} // namespace

ModulatorDriver::ModulatorDriver(float sampleRateHz) : sampleRateHz_(sampleRateHz) {}

// Made on first use: only modulators a test has asked for take part in notes and rendering, so ask
// for them before noteOn.
EnvAHDSFR_c& ModulatorDriver::envelope(int i)
{
    if (!env_[i])
    {
        env_[i] = std::make_unique<EnvAHDSFR_c>();
        // Envelopes 0 to 3 are set up as amp envelopes, the later ones not.
        env_[i]->setAmp(i < 4);
        declare(*env_[i]);
        // The driver and the envelope share these three cells: the driver adds the increment to
        // the value and counts down, and run() is called when the count is used up.
        env_[i]->bindOutputs(&envOut_[i].value, &envOut_[i].increment, &envOut_[i].count);
    }
    return *env_[i];
}

LFO5_c& ModulatorDriver::lfo(int i)
{
    if (!lfo_[i])
    {
        lfo_[i] = std::make_unique<LFO5_c>();
        declare(*lfo_[i]);
        lfo_[i]->bindOutputs(&lfoOut_[i].value, &lfoOut_[i].increment, &lfoOut_[i].count);
        lfo_[i]->bindRandomSource(i, nullptr);
    }
    return *lfo_[i];
}

RampGlide_c& ModulatorDriver::glide()
{
    if (!glide_)
    {
        glide_ = std::make_unique<RampGlide_c>();
        declare(*glide_);
        glide_->bindOutputs(&glideOut_.value, &glideOut_.increment, &glideOut_.count);
        // The glide also gets the address of fraction_, which record() traces beside its value.
        glide_->bindPlugin(reinterpret_cast<Synth*>(gPluginStandIn), &fraction_);
    }
    return *glide_;
}

void ModulatorDriver::declare(Modulator_c& m)
{
    ParaSet_c* holder = nullptr; // the module owns the set it creates
    m.declareParameters(holder, 1);
    m.setSampleRate(sampleRateHz_);
}

// All modulators hear of the note before any stage or glide is started. A legato note leaves the
// envelopes in the stage they are in, while the glide starts either way.
void ModulatorDriver::noteOn(int key, int velocity, bool reuse, bool legato)
{
    Note_c note;
    note.setKeyVelocity(key, velocity);
    for (auto& l : lfo_)
        if (l) l->noteOn(kRow, note, reuse, legato);
    for (auto& e : env_)
        if (e) e->noteOn(kRow, note, reuse, legato);
    if (glide_) glide_->noteOn(kRow, note, reuse, legato);
    // Partial ticks of the previous note must not lengthen a count of this one.
    subTickDebt_ = 0;
    if (!legato)
        for (auto& e : env_)
            if (e) e->enterStage(EnvAHDSFR_c::kAttack);
    if (glide_) glide_->startGlide();
}

// Only the envelopes are told of a release; LFOs and glide run on.
void ModulatorDriver::noteOff()
{
    const Note_c note;
    for (auto& e : env_)
        if (e) e->noteOff(kRow, note);
}

void ModulatorDriver::allNotesOff()
{
    for (auto& l : lfo_)
        if (l) l->allNotesOff();
    for (auto& e : env_)
        if (e) e->allNotesOff();
    if (glide_) glide_->allNotesOff();
}

void ModulatorDriver::clearTraces()
{
    for (auto& t : envTrace_)
        t.clear();
    for (auto& t : lfoTrace_)
        t.clear();
    glideTrace_.clear();
    fractionTrace_.clear();
}

// Called once per tick, whole or partial, so the traces of modulators made before recording stay
// aligned entry by entry.
void ModulatorDriver::record()
{
    if (!recording_) return;
    for (int i = 0; i < kEnvelopes; ++i)
        if (env_[i]) envTrace_[i].push_back(envOut_[i].value);
    for (int i = 0; i < kLfos; ++i)
        if (lfo_[i]) lfoTrace_[i].push_back(lfoOut_[i].value);
    if (glide_)
    {
        glideTrace_.push_back(glideOut_.value);
        fractionTrace_.push_back(fraction_);
    }
}

// Moves the outputs on by their increments without touching the counts. The fraction is 1 for
// whole ticks and the share of a tick for a partial one, which ticks_ does not count.
void ModulatorDriver::advance(int ticks, float fraction)
{
    if (!recording_)
    {
        // The same additions, one output at a time.
        auto add = [ticks, fraction](Outputs& o)
        {
            // Repeated addition, not one product: float rounding would differ, and a run without
            // recording must end on the same values as a recorded one.
            float v = o.value;
            const float inc = o.increment * fraction;
            for (int t = 0; t < ticks; ++t)
                v += inc;
            o.value = v;
        };
        for (int i = 0; i < kEnvelopes; ++i)
            if (env_[i]) add(envOut_[i]);
        for (int i = 0; i < kLfos; ++i)
            if (lfo_[i]) add(lfoOut_[i]);
        if (glide_) add(glideOut_);
        if (fraction == 1.0f) ticks_ += ticks;
        return;
    }
    for (int t = 0; t < ticks; ++t)
    {
        for (int i = 0; i < kEnvelopes; ++i)
            if (env_[i]) envOut_[i].value += envOut_[i].increment * fraction;
        for (int i = 0; i < kLfos; ++i)
            if (lfo_[i]) lfoOut_[i].value += lfoOut_[i].increment * fraction;
        if (glide_) glideOut_.value += glideOut_.increment * fraction;
        record();
    }
    if (fraction == 1.0f) ticks_ += ticks;
}

void ModulatorDriver::render(int samples)
{
    while (samples > 0)
    {
        const int n = std::min(samples, kSubBlock);
        renderCall(n);
        samples -= n;
    }
}

// Steps whole ticks of 8 samples, then one shortened tick for the rest: 20 samples make two ticks
// and a half one. Two calls of 4 samples therefore do not step like one call of 8.
void ModulatorDriver::renderCall(int n)
{
    int whole = n / 8;
    while (whole > 0)
    {
        // Goes only as far as the smallest count, so that each modulator is run on the tick where
        // its stretch ends. With 8 ticks to go and counts of 3 and 10, c is 3: the first runs, the
        // second keeps 7, and 5 ticks remain.
        int c = whole;
        for (int i = 0; i < kEnvelopes; ++i)
            if (env_[i]) c = std::min(c, envOut_[i].count);
        for (int i = 0; i < kLfos; ++i)
            if (lfo_[i]) c = std::min(c, lfoOut_[i].count);
        if (glide_) c = std::min(c, glideOut_.count);
        // A count already below zero must not step backwards. With c at 0 no time passes, but the
        // modulator is run below; the loop relies on run() setting a positive count.
        c = std::max(c, 0);
        advance(c, 1.0f);
        for (int i = kEnvelopes - 1; i >= 0; --i)
        {
            if (!env_[i]) continue;
            envOut_[i].count -= c;
            if (envOut_[i].count < 1) env_[i]->run();
        }
        if (glide_)
        {
            glideOut_.count -= c;
            if (glideOut_.count <= 0) glide_->run();
        }
        for (int i = kLfos - 1; i >= 0; --i)
        {
            if (!lfo_[i]) continue;
            lfoOut_[i].count -= c;
            // Handed over before run(), so that a new stretch is worked out with the current
            // speed.
            lfo_[i]->setSpeed(lfoSpeed_[i]);
            if (lfoOut_[i].count < 1) lfo_[i]->run();
        }
        whole -= c;
    }

    const int rest = n % 8;
    if (rest < 1) return;
    const float d = rest * 0.125f;
    advance(1, d);
    for (int i = kEnvelopes - 1; i >= 0; --i)
    {
        if (!env_[i]) continue;
        // A whole tick is counted although only d of it has passed; subTickDebt_ keeps the
        // difference in samples.
        if (--envOut_[i].count < 1) env_[i]->run();
    }
    if (glide_ && --glideOut_.count <= 0) glide_->run();
    // With a rest of 4 in each call the debt goes 4, 8, 12: the third call gives one tick back and
    // leaves 4. Exactly 8 is not yet paid back.
    subTickDebt_ += 8 - rest;
    if (subTickDebt_ > 8)
    {
        // The partial ticks have added up to a whole one too many.
        for (int i = 0; i < kEnvelopes; ++i)
            if (env_[i]) ++envOut_[i].count;
        if (glide_) ++glideOut_.count;
        subTickDebt_ -= 8;
    }
    // The LFOs take no part in that debt; each keeps a remainder of its own.
    for (int i = kLfos - 1; i >= 0; --i)
    {
        if (!lfo_[i]) continue;
        int& count = lfoOut_[i].count;
        // A count of 3 or less always falls, and the untravelled share is only added to the
        // remainder for later.
        if (count <= 3)
        {
            --count;
            lfo_[i]->addRemainder(1.0 - d);
        }
        else if (lfo_[i]->addRemainder(1.0 - d) >= 1.0)
        {
            // The shares have reached a whole tick, so the count stands still once. From a
            // remainder of 0 and d of 0.5, the first call lowers the count and the second leaves
            // it, with the remainder back at 0.
            lfo_[i]->addRemainder(-1.0);
        }
        else
        {
            --count;
        }
        lfo_[i]->setSpeed(lfoSpeed_[i]);
        if (count < 1) lfo_[i]->run();
    }
}
