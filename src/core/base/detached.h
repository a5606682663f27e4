#pragma once

#include <QCoro/QCoroTask>

namespace dorvo {

// Runs a task nobody waits for. An error escaping it is logged as uncaught and goes no further.
void startDetached(QCoro::Task<> task);

} // namespace dorvo
