// JSON bodies of the pairing and hello routes: any body gets a JSON reply with a status the
// protocol knows, never a crash.
#include "server_harness.h"

#include <boost/asio/buffer.hpp>
#include <boost/beast/http/parser.hpp>
#include <boost/beast/http/string_body.hpp>

#include <cstdint>
#include <cstdlib>

namespace {
int firstStatus(const QByteArray& output)
{
    namespace http = boost::beast::http;
    http::response_parser<http::string_body> parser;
    parser.eager(true);
    boost::beast::error_code ec;
    parser.put(boost::asio::const_buffer(output.constData(), std::size_t(output.size())), ec);
    return parser.is_done() ? int(parser.get().result_int()) : 0;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace dorvo::fuzzing;
    static ServerHarness harness;
    if (size == 0)
        return 0;
    // The first byte picks the route, the rest is the body.
    const QByteArray body(reinterpret_cast<const char*>(data) + 1, qsizetype(size - 1));
    const bool pair = data[0] & 1;
    QByteArray request = pair ? QByteArray("POST /v1/pair HTTP/1.1\r\n")
                              : "POST /v1/hello HTTP/1.1\r\nx-dorvo-id: " + phoneId.toUtf8() + "\r\nx-dorvo-key: "
                                    + phoneKey.toUtf8() + "\r\n";
    request += "Content-Type: application/json; charset=utf-8\r\nContent-Length: " + QByteArray::number(body.size())
               + "\r\n\r\n" + body;
    const auto status = firstStatus(harness.serve(request));
    const bool known = status == 200 || status == 400 || status == 403 || status == 413 || status == 500;
    if (!known)
        std::abort();
    return 0;
}
