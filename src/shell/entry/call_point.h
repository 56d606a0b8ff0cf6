// Calling a call point: a function pointer that the piece providing it sets
// at start-up; an unset one does nothing.
#pragma once

#include <utility>

template <class F, class... A>
void CallIfSet(F* f, A&&... args) {
  if (f) f(std::forward<A>(args)...);
}
