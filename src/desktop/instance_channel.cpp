/*
 * Supplies what both ends of the command channel share. A token is written to and read from a file
 * in the data folder. Each side proves it holds the token with an HMAC-SHA-256 over both nonces.
 * Messages travel as single JSON lines, which LineReader buffers until each line is complete.
 */
#include "instance_channel.h"

#include "core/base/json_parse.h"
#include "core/base/random_token.h"
#include "core/base/save_file.h"
#include "platform/platform.h"

#include <QDir>
#include <QFile>
#include <QMessageAuthenticationCode>

#include <stdexcept>

namespace dorvo::channel {

QString dataFolder(const QString& dataDir)
{
    return dataDir.isEmpty() ? QString::fromStdString(platform::appSupportDir()) : dataDir;
}

QString tokenPath(const QString& dataDir)
{
    return QDir(dataFolder(dataDir)).filePath(QStringLiteral("instance.token"));
}

QByteArray issueToken(const QString& dataDir)
{
    const auto folder = dataFolder(dataDir);
    if (!QDir().mkpath(folder))
        throw std::runtime_error((QStringLiteral("could not create the folder ") + folder).toStdString());
    const auto token = randomToken(32).toLatin1();
    saveFileAtomically(tokenPath(dataDir), token); // owner-only
    return token;
}

std::optional<QByteArray> readToken(const QString& dataDir)
{
    QFile file(tokenPath(dataDir));
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    // At most 256 bytes are read, and surrounding whitespace such as a trailing newline is
    // dropped; an empty file counts as no token.
    const auto token = file.read(256).trimmed();
    if (token.isEmpty())
        return std::nullopt;
    return token;
}

QString newNonce()
{
    return randomToken(18);
}

QString proof(const QByteArray& token, const char* side, const QString& callerNonce, const QString& runningNonce)
{
    // The side name comes first and newlines separate the parts, so the running copy's proof
    // differs from the caller's for the same pair of nonces.
    const QByteArray message = QByteArray(side) + '\n' + callerNonce.toLatin1() + '\n' + runningNonce.toLatin1();
    return QString::fromLatin1(
        QMessageAuthenticationCode::hash(message, token, QCryptographicHash::Sha256).toHex());
}

bool sameProof(const QString& a, const QString& b)
{
    if (a.size() != b.size())
        return false;
    // Every character is XORed and ORed in with no early exit, so the time taken does not depend
    // on where the first difference lies.
    ushort difference = 0;
    for (qsizetype i = 0; i < a.size(); ++i)
        difference |= a[i].unicode() ^ b[i].unicode();
    return difference == 0;
}

QByteArray frame(const Json& message)
{
    return QByteArray::fromStdString(message.dump()) + '\n';
}

bool LineReader::add(const QByteArray& bytes)
{
    _buffer += bytes;
    const auto end = _buffer.indexOf('\n');
    // Only the first line is measured, or the whole buffer while no newline has arrived; for
    // example, 8 MiB plus one byte with no newline answers false.
    return (end < 0 ? _buffer.size() : end) <= maxLine;
}

std::optional<Json> LineReader::next()
{
    const auto end = _buffer.indexOf('\n');
    if (end < 0)
        return std::nullopt;
    const auto line = _buffer.left(end);
    // The line and its newline are removed before parsing, so a bad line is consumed even though
    // next then throws.
    _buffer.remove(0, end + 1);
    auto message = tryParseBoundedJson(line);
    if (!message || !message->is_object())
        throw std::invalid_argument("not a message");
    return message;
}

} // namespace dorvo::channel
