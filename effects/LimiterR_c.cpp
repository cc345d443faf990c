// LimiterR_c: the storing limiter.
#include "effects/LimiterR_c.h"

LimiterR_c::LimiterR_c() = default;
LimiterR_c::~LimiterR_c() = default;
