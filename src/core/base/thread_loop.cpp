/*
 * Gives each thread one QObject that posted work can target, and resumes coroutines through it.
 */
#include "core/base/thread_loop.h"

#include <QMetaObject>

namespace dorvo {

QObject& threadLoop()
{
    static thread_local QObject* const loop = new QObject;
    return *loop;
}

void resumeFrom(QObject& loop, std::coroutine_handle<> waiting)
{
    QMetaObject::invokeMethod(&loop, [waiting] { waiting.resume(); }, Qt::QueuedConnection);
}

} // namespace dorvo
