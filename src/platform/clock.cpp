#include "platform/clock.h"

#include <chrono>
#include <thread>

uint32_t GetTickCount() {
  using namespace std::chrono;
  auto ms = duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
  return static_cast<uint32_t>(static_cast<uint64_t>(ms));
}

struct tm LocalTime(time_t t) {
  struct tm out {};
  localtime_r(&t, &out);
  return out;
}

struct tm LocalTimeNow() { return LocalTime(std::time(nullptr)); }

void Sleep(uint32_t milliseconds) {
  std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}
