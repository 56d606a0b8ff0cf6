// Passive questions about the machine.
#pragma once

#include <cstdint>
#include <string>

int ProcessorCount();
uint64_t PhysicalMemoryBytes();
// "Linux 6.1.0-18-amd64" and the like.
std::string OsVersion();
