// EQ4R_c: the storing master equaliser.
#include "effects/EQ4R_c.h"

EQ4R_c::EQ4R_c() = default;
EQ4R_c::~EQ4R_c() = default;
