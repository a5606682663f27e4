// Request framing alone, as fast as the parser allows: fed in pieces of a size the input picks,
// the parser accepts the same requests as fed whole, and whatever it accepts is self-consistent
// (a body of the length declared, no repeated length). Where bytes are bad, Beast may see it at
// once when they come whole and only wait for more when they come in pieces; the connection's
// header time limit ends such a wait, so only the accepted requests are compared.
#include "core/link/request_parser.h"

#include <boost/asio/buffer.hpp>
#include <boost/beast/http/error.hpp>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

namespace {
constexpr std::size_t headerLimit = 16 * 1024;

void require(bool condition)
{
    if (!condition)
        std::abort();
}

struct Request {
    QByteArray method, target, body;
    QList<QPair<QByteArray, QByteArray>> fields;
    bool operator==(const Request&) const = default;
};

// Every request accepted from `input` handed over `step` bytes at a time, up to the end of the
// input or the first error.
std::vector<Request> readAll(QByteArrayView input, qsizetype step)
{
    std::vector<Request> requests;
    auto parser = std::make_unique<dorvo::RequestParser>(headerLimit);
    QByteArray pending;
    qsizetype fed = 0;
    while (true) {
        if (fed < input.size()) {
            const auto piece = std::min(step, input.size() - fed);
            pending += input.sliced(fed, piece);
            fed += piece;
        }
        boost::beast::error_code ec;
        const auto used = parser->put(boost::asio::const_buffer(pending.constData(), std::size_t(pending.size())), ec);
        pending.remove(0, qsizetype(used));
        if (ec == boost::beast::http::error::need_more || (!ec && used == 0 && !parser->is_done())) {
            if (fed == input.size())
                return requests;
            continue;
        }
        if (ec)
            return requests;
        if (parser->is_header_done())
            parser->eager(true);
        if (!parser->is_done())
            continue;
        require(!parser->contentLength || *parser->contentLength == std::uint64_t(parser->body.size()));
        requests.push_back(Request{parser->method, parser->target, parser->body, parser->fields});
        parser = std::make_unique<dorvo::RequestParser>(headerLimit);
    }
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    const auto step = qsizetype(data[0] % 17) + 1;
    const QByteArrayView input(reinterpret_cast<const char*>(data + 1), qsizetype(size - 1));
    const auto whole = readAll(input, input.size() + 1);
    require(readAll(input, step) == whole);
    for (const auto& request : whole) {
        int lengths = 0;
        for (const auto& [name, value] : request.fields)
            lengths += name == "content-length";
        require(lengths <= 1);
    }
    return 0;
}
