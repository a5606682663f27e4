#pragma once

#include <QString>

#include <optional>
#include <stdexcept>

namespace dorvo {

// The one refusal type: a sentence fit to show the user and, when it goes over the wire,
// the HTTP status that carries it.
class DorvoException : public std::runtime_error {
public:
    explicit DorvoException(const QString& message, std::optional<int> status = std::nullopt)
        : std::runtime_error(message.toStdString()), _message(message), _status(status)
    {
    }

    const QString& message() const { return _message; }
    std::optional<int> status() const { return _status; }

private:
    QString _message;
    std::optional<int> _status;
};

} // namespace dorvo
