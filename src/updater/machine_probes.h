// What the updater tells the version server about the machine. Every probe
// only reads what the system publishes (sysfs, /proc, uname); none binds the
// process to a processor or raises its priority.
#pragma once

#include <cstdint>

struct MachineInfo {
  uint32_t physicalPackages = 0;
  uint32_t logicalProcessors = 0;
  uint32_t cpuMhz = 0;
  uint32_t memoryMb = 0;
  uint8_t osMajor = 0;
  uint8_t osMinor = 0;
};

// Logical processors online, and the distinct physical package numbers among
// them (at most 24; 1 when the system does not say).
void ProbeCpuTopology(uint32_t* packages, uint32_t* logical);
// The processor's nominal clock in MHz; 0 when the system does not say.
uint32_t MeasureCpuMhz();
// Installed physical memory in MB.
uint32_t ReadMemoryMb();
// Major and minor number of the running kernel ("6.1.0-18-amd64" -> 6, 1),
// each cut to 255.
void ReadOsVersion(uint8_t* major, uint8_t* minor);

MachineInfo ProbeMachine();
