#pragma once

// Small helpers for tests that build folder trees on disk.

#include "core/base/dorvo_exception.h"
#include "core/base/json_fields.h"

#include <QCoro/QCoroTask>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>

#include <exception>
#include <optional>

// Compares two JSON values by their text, which is also what a failure shows.
#define QCOMPARE_JSON(actual, expected)                                                                       \
    QCOMPARE(QString::fromStdString(::dorvo::Json(actual).dump()), QString::fromStdString(::dorvo::Json(expected).dump()))

namespace dorvo::testing {

inline bool writeFile(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

inline QByteArray readFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The status of the DorvoException the call throws (400 when it names none); none when it
// returns. Any other exception goes through to the test.
template<typename Call>
std::optional<int> refusalOf(Call&& call)
{
    try {
        call();
    } catch (const DorvoException& refusal) {
        return refusal.status().value_or(400);
    }
    return std::nullopt;
}

// The message of the DorvoException the call throws; empty when it returns.
template<typename Call>
QString refusalText(Call&& call)
{
    try {
        call();
    } catch (const DorvoException& refusal) {
        return refusal.message();
    }
    return {};
}

template<typename T>
QCoro::Task<std::optional<T>> catching(QCoro::Task<T> task, std::exception_ptr& error)
{
    try {
        co_return co_await task;
    } catch (...) {
        error = std::current_exception();
    }
    co_return std::nullopt;
}

// QCoro::waitFor that also hands back what the task threw (QCoro 0.8's own would wait forever).
template<typename T>
T awaitTask(QCoro::Task<T> task)
{
    std::exception_ptr error;
    auto outcome = QCoro::waitFor(catching(std::move(task), error));
    if (error)
        std::rethrow_exception(error);
    return std::move(*outcome);
}

inline QCoro::Task<> catching(QCoro::Task<> task, std::exception_ptr& error)
{
    try {
        co_await task;
    } catch (...) {
        error = std::current_exception();
    }
}

inline void awaitTask(QCoro::Task<> task)
{
    std::exception_ptr error;
    QCoro::waitFor(catching(std::move(task), error));
    if (error)
        std::rethrow_exception(error);
}

} // namespace dorvo::testing
