#pragma once

#include <QHash>
#include <QString>

#include <chrono>

namespace dorvo {

// How fast each source address may start TLS handshakes: a token bucket per address. Every
// handshake costs the server an RSA private-key operation on its one event loop, so a single
// host opening connections in a loop must not be able to keep that loop busy.
//
// The defaults are far above what a phone does: a phone opens a dozen or so connections at once
// (two pools of six, and its uploads) and reuses them for tens of seconds; even reconnecting
// everything after a change of network stays inside the burst, and a client that opens a fresh
// connection for every request (simple HTTP clients do) makes a few a second. A host looping at
// the limit costs the loop 30 to 60 ms a second (1 to 2 ms per RSA-2048 signature), where an
// unbounded one could take all of it.
class HandshakeRate {
public:
    using Clock = std::chrono::steady_clock;
    struct Limits {
        double burst = 64;      // handshakes an address may start at once
        double perSecond = 32;  // and then on average
    };

    HandshakeRate() = default;
    explicit HandshakeRate(Limits bounds) : limits(bounds) {}

    Limits limits;

    // Takes one handshake from `address`'s allowance; false when it has none left just now.
    bool admit(const QString& address, Clock::time_point now = Clock::now());
    // Addresses with a bucket that is not full (the others are forgotten).
    int tracked() const { return int(_buckets.size()); }

private:
    struct Bucket {
        double tokens;
        Clock::time_point at;
    };

    double refilled(const Bucket& bucket, Clock::time_point now) const;
    void forgetFull(Clock::time_point now);

    QHash<QString, Bucket> _buckets;
};

} // namespace dorvo
