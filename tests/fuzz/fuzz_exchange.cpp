// Whatever bytes a client sends, the server answers with whole replies and lets the connection go.
// A whole exchange per input: slow, but it reaches the routes.
#include "server_harness.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static dorvo::fuzzing::ServerHarness harness;
    harness.serve(QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)));
    return 0;
}
