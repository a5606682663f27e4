#pragma once

#include <QObject>

#include <coroutine>

namespace dorvo {

// An object in the calling thread, there for posting work to that thread's event loop. Made
// once per thread and never deleted: work finishing on another thread after the thread or the
// application ended posts to it safely (the event is then dropped).
QObject& threadLoop();

// Resumes `waiting` from the event loop of the thread `loop` lives in, through one posted event.
// Any thread.
void resumeFrom(QObject& loop, std::coroutine_handle<> waiting);

} // namespace dorvo
