#pragma once

#include "core/base/log.h"

#include <QEvent>
#include <QObject>

namespace dorvo {

// An application object that keeps going when an event handler throws: the error is logged
// as uncaught and the event counts as not handled.
template<typename Application>
class GuardedApplication : public Application {
public:
    using Application::Application;

    bool notify(QObject* receiver, QEvent* event) override
    {
        try {
            return Application::notify(receiver, event);
        } catch (...) {
            logUncaught(std::current_exception());
            return false;
        }
    }
};

} // namespace dorvo
