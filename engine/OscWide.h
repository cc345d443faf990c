// Whether the oscillator's wide paths exist in this build: table reads eight
// samples at a time and output stages of four pairs at once, in functions
// built for AVX2 beside the SSE2 baseline. The caller asks the processor once
// before it takes one.
#pragma once

#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
#define VELTRANA_WIDE_READS 1
#define VELTRANA_WIDE __attribute__((target("avx2")))
#endif
