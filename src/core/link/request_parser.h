#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>

#include <boost/beast/http/basic_parser.hpp>

#include <cstdint>
#include <optional>

namespace dorvo {

// One HTTP/1.1 request read incrementally with Beast's parser. The header fields are kept;
// body bytes are appended to `body` as they arrive, whatever the transfer coding.
//
// Stricter than Beast alone: a repeated Content-Length (even with the same value), a repeated
// Transfer-Encoding, and any transfer coding other than "chunked" are refused.
class RequestParser : public boost::beast::http::basic_parser<true> {
public:
    explicit RequestParser(std::size_t headerLimit);

    QByteArray method;
    QByteArray target;
    int version = 11;
    QList<QPair<QByteArray, QByteArray>> fields; // names in lower case, in arrival order
    std::optional<std::uint64_t> contentLength;
    QByteArray body; // received and not yet taken

    // The value of the first field with this lower-case name.
    std::optional<QByteArray> field(QByteArrayView name) const;

private:
    void on_request_impl(boost::beast::http::verb, boost::beast::string_view methodText,
                         boost::beast::string_view targetText, int httpVersion,
                         boost::beast::error_code&) override;
    void on_response_impl(int, boost::beast::string_view, int, boost::beast::error_code&) override;
    void on_field_impl(boost::beast::http::field name, boost::beast::string_view nameText,
                       boost::beast::string_view value, boost::beast::error_code& ec) override;
    void on_header_impl(boost::beast::error_code&) override;
    void on_body_init_impl(const boost::optional<std::uint64_t>& length, boost::beast::error_code&) override;
    std::size_t on_body_impl(boost::beast::string_view bytes, boost::beast::error_code&) override;
    void on_chunk_header_impl(std::uint64_t, boost::beast::string_view, boost::beast::error_code&) override;
    std::size_t on_chunk_body_impl(std::uint64_t, boost::beast::string_view bytes, boost::beast::error_code&) override;
    void on_finish_impl(boost::beast::error_code&) override;

    bool _sawContentLength = false;
    bool _sawTransferEncoding = false;
};

} // namespace dorvo
