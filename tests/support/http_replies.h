#pragma once

#include <QByteArray>
#include <QList>
#include <QSslSocket>
#include <QTest>

#include <boost/asio/buffer.hpp>
#include <boost/beast/http/parser.hpp>
#include <boost/beast/http/string_body.hpp>

namespace dorvo::testing {

struct HttpReply {
    int status = 0;
    QByteArray body;
    QByteArray connection; // the Connection header
    QByteArray contentType;
};

// The complete HTTP replies at the start of `bytes`, in order; interim 1xx replies included.
inline QList<HttpReply> repliesIn(QByteArray bytes)
{
    namespace http = boost::beast::http;
    QList<HttpReply> replies;
    while (!bytes.isEmpty()) {
        http::response_parser<http::string_body> parser;
        parser.eager(true);
        boost::beast::error_code ec;
        const auto used = parser.put(boost::asio::const_buffer(bytes.constData(), std::size_t(bytes.size())), ec);
        if (ec || !parser.is_header_done())
            break;
        const bool interim = parser.get().result_int() / 100 == 1;
        if (!interim && !parser.is_done())
            break;
        const auto& message = parser.get();
        replies.append({int(message.result_int()), QByteArray::fromStdString(message.body()),
                        QByteArray::fromStdString(std::string(message[http::field::connection])),
                        QByteArray::fromStdString(std::string(message[http::field::content_type]))});
        bytes.remove(0, qsizetype(used));
    }
    return replies;
}

// Sends raw bytes over TLS to a server of this process (so the loop keeps running while it
// waits) and returns what came back once `replies` whole replies, or the end of the
// connection, arrived. Replies that never came are missing from the result.
inline QByteArray rawExchange(int port, const QByteArray& request, int replies = 1)
{
    QSslSocket socket;
    socket.setPeerVerifyMode(QSslSocket::VerifyNone);
    QByteArray received;
    QObject::connect(&socket, &QSslSocket::encrypted, &socket, [&] { socket.write(request); });
    QObject::connect(&socket, &QSslSocket::readyRead, &socket, [&] { received += socket.readAll(); });
    socket.connectToHostEncrypted(QStringLiteral("127.0.0.1"), quint16(port));
    const bool ended = QTest::qWaitFor(
        [&] { return repliesIn(received).size() >= replies || socket.state() == QAbstractSocket::UnconnectedState; },
        20000);
    Q_UNUSED(ended)
    return received;
}

} // namespace dorvo::testing
