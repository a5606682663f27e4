#pragma once

#include <QByteArray>
#include <QList>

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

} // namespace dorvo::testing
