#include "core/link/handshake_rate.h"

#include <algorithm>

namespace dorvo {
namespace {
// Beyond this many addresses, the ones whose allowance has come back whole are dropped; beyond
// the second bound (thousands of addresses within seconds) all are, so the table stays small.
constexpr int trackedBeforePruning = 1024;
constexpr int trackedAtMost = 4096;
} // namespace

double HandshakeRate::refilled(const Bucket& bucket, Clock::time_point now) const
{
    const std::chrono::duration<double> elapsed = now - bucket.at;
    return std::min(limits.burst, bucket.tokens + std::max(elapsed.count(), 0.0) * limits.perSecond);
}

bool HandshakeRate::admit(const QString& address, Clock::time_point now)
{
    if (_buckets.size() >= trackedBeforePruning)
        forgetFull(now);
    if (_buckets.size() >= trackedAtMost)
        _buckets.clear();
    const auto found = _buckets.find(address);
    const auto tokens = found == _buckets.end() ? limits.burst : refilled(*found, now);
    if (tokens < 1) {
        if (found != _buckets.end())
            *found = {tokens, now};
        return false;
    }
    _buckets.insert(address, {tokens - 1, now});
    return true;
}

void HandshakeRate::forgetFull(Clock::time_point now)
{
    for (auto it = _buckets.begin(); it != _buckets.end();) {
        if (refilled(*it, now) >= limits.burst)
            it = _buckets.erase(it);
        else
            ++it;
    }
}

} // namespace dorvo
