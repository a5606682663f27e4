/*
 * Rethrows a captured failure to pick the screen text by its type: a refusal's own message, or a
 * generic sentence.
 */
#include "failure_text.h"

#include "core/base/dorvo_exception.h"
#include "core/base/log.h"

namespace dorvo {

QString failureText(const std::exception_ptr& error)
{
    try {
        std::rethrow_exception(error);
    } catch (const DorvoException& refusal) {
        return refusal.message();
    } catch (const std::exception& other) {
        // Only a standard exception has text worth logging; other throws fall through silently.
        logLine(QStringLiteral("Dorvo: ") + QString::fromStdString(other.what()));
    } catch (...) {
    }
    return QStringLiteral("Something went wrong");
}

} // namespace dorvo
