// The graphics kit's random numbers (position clouds and other visual
// jitter). Not the Park-Miller generator of object keys, which storage owns.
// Seeded from the clock on first use; safe to call from any thread.
#pragma once

#include <cstdint>

// Reseeds from the clock.
void randomize();

// A uniform number in [0, n); n = 0 gives any 32-bit value.
uint32_t random(uint32_t n);

// A uniform number in [0, 1).
double randomf();
