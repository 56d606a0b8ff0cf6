// Work a background thread hands to the main thread: panels and the focus
// belong to the main thread, so a worker that finishes something they must
// follow posts it here, and the frame loop runs it at the start of its next
// frame.
#pragma once

#include <functional>

// Queues a task (thread-safe).
void PostMainThreadTask(std::function<void()> task);

// Runs the tasks queued so far, oldest first (main thread only).
void RunMainThreadTasks();

// Drops the tasks queued and not run: those a program posted as it ended
// (the last saves' notices) belong to that run, not to the next one.
void ForgetMainThreadTasks();
