// Small stateless text and date routines shared by the store, the shell
// and the other subsystems.
#pragma once

#include <cstdint>

// What a lookup that gives an index (of a frame, a problem, a sentry, a
// recent entry, a content slot, a timeline entry, a byte in a text) gives
// when there is none.
inline constexpr int kNotFound = -1;

// 1 when the two NUL-terminated texts are equal byte for byte, else 0.
int StringsEqual(const char* a, const char* b);

// Byte offset of the first occurrence of pattern in text (byte by byte, no
// character alignment); kNotFound when absent or longer than text. An empty
// pattern is found at 0.
int FindSubstring(const char* text, const char* pattern);

// 1 when the text starts with "http" in any mix of letter cases.
int HasHttpPrefix(const char* text);

// Sets size bytes to 0; nothing for a null buffer or size <= 0.
void ZeroMemoryBlock(void* buffer, int32_t size);

// Weekday of a date, 1 = Monday .. 7 = Sunday (month 1..12).
int DayOfWeek(int year, int month, int day);
