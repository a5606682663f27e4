#include "core/link/request_parser.h"

#include <boost/beast/http/error.hpp>

#include <algorithm>
#include <limits>

namespace dorvo {
namespace http = boost::beast::http;
using boost::beast::error_code;
using boost::beast::string_view;

namespace {
QByteArray bytesOf(string_view text)
{
    return QByteArray(text.data(), qsizetype(text.size()));
}
} // namespace

RequestParser::RequestParser(std::size_t headerLimit)
{
    header_limit(std::uint32_t(headerLimit));
    // Uploads are streamed, so the body is not limited here; JSON bodies are capped by the reader.
    // (A limit of none trips a comparison bug in Boost 1.74, hence the largest value.)
    body_limit(std::numeric_limits<std::uint64_t>::max());
    // Stop after the header, so the caller decides how much body to take in.
    eager(false);
}

std::optional<QByteArray> RequestParser::field(QByteArrayView name) const
{
    for (const auto& [key, value] : fields)
        if (key == name)
            return value;
    return std::nullopt;
}

void RequestParser::on_request_impl(http::verb, string_view methodText, string_view targetText,
                                    int httpVersion, error_code&)
{
    method = bytesOf(methodText);
    target = bytesOf(targetText);
    version = httpVersion;
}

void RequestParser::on_response_impl(int, string_view, int, error_code& ec)
{
    ec = http::error::bad_version;
}

void RequestParser::on_field_impl(http::field name, string_view nameText, string_view value, error_code& ec)
{
    if (name == http::field::content_length) {
        const bool digitsOnly = !value.empty() && std::all_of(value.begin(), value.end(), [](char c) {
            return c >= '0' && c <= '9';
        });
        if (_sawContentLength || !digitsOnly) {
            ec = http::error::bad_content_length;
            return;
        }
        _sawContentLength = true;
    } else if (name == http::field::transfer_encoding) {
        if (_sawTransferEncoding || !boost::beast::iequals(value, "chunked")) {
            ec = http::error::bad_transfer_encoding;
            return;
        }
        _sawTransferEncoding = true;
    }
    fields.append({bytesOf(nameText).toLower(), bytesOf(value)});
}

void RequestParser::on_header_impl(error_code&)
{
    // A declared length of 0 has no body, so on_body_init never tells it.
    if (const auto length = content_length())
        contentLength = *length;
}

void RequestParser::on_body_init_impl(const boost::optional<std::uint64_t>& length, error_code&)
{
    if (length)
        contentLength = *length;
}

std::size_t RequestParser::on_body_impl(string_view bytes, error_code&)
{
    body.append(bytes.data(), qsizetype(bytes.size()));
    return bytes.size();
}

void RequestParser::on_chunk_header_impl(std::uint64_t, string_view, error_code&) {}

std::size_t RequestParser::on_chunk_body_impl(std::uint64_t, string_view bytes, error_code&)
{
    body.append(bytes.data(), qsizetype(bytes.size()));
    return bytes.size();
}

void RequestParser::on_finish_impl(error_code&) {}

} // namespace dorvo
