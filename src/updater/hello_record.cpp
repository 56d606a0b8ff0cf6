/*
 * Prepares the updater's introduction record: it zeroes the record, then fills in the machine
 * details, kind 2, the program name and the public address.
 */
#include "updater/hello_record.h"

#include <cstring>
#include <string_view>

#include "platform/gbk.h"

void FillHelloRecord(HelloRecord* hello, const MachineInfo& machine) {
  // Every reserved byte starts at zero, and so do productIndex and productByte, which this file
  // never sets.
  std::memset(hello, 0, sizeof *hello);
  hello->physicalPackages = machine.physicalPackages;
  hello->logicalProcessors = machine.logicalProcessors;
  hello->cpuMhz = machine.cpuMhz;
  hello->memoryMb = machine.memoryMb;
  hello->zero16 = 0;
  hello->kind = 2;
  hello->osMajor = machine.osMajor;
  hello->osMinor = machine.osMinor;
  GbkCopyToField(hello->programName, sizeof hello->programName, "update");
}

void SetHelloAddress(HelloRecord* hello, const char* address) {
  // A null address leaves the field empty.
  GbkCopyToField(hello->publicAddress, sizeof hello->publicAddress,
                 std::string_view(address ? address : ""));
}
