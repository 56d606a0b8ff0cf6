// The generator behind object serials: Park-Miller minimal standard
// (multiplier 16807, modulus 2^31 - 1), computed with Schrage's method.
#pragma once

#include <atomic>
#include <cstdint>

// Seeded once at program start from the tick count. Several subsystems step
// it, so steps are atomic: two threads never receive the same value from one
// state.
extern std::atomic<int32_t> g_rngSeed;

// Steps the state and returns the new state (1 .. 2^31 - 1).
int32_t NextRandom();

// The next state of x, without touching g_rngSeed.
int32_t ParkMillerStep(int32_t x);

// A new object serial: the low 16 bits of NextRandom.
inline uint16_t NextSerial() { return static_cast<uint16_t>(NextRandom() & 0xFFFF); }
