#pragma once

#include <QByteArray>
#include <QIODevice>

#include <cstring>

namespace dorvo::testing {

// An upload body that hands out its first bytes and then has nothing more for ever, like a
// sender that stopped in the middle without closing the connection.
class StallingBody : public QIODevice {
public:
    explicit StallingBody(QByteArray head) : _head(std::move(head)) { open(QIODevice::ReadOnly); }
    bool isSequential() const override { return true; }
    bool atEnd() const override { return false; }

protected:
    qint64 readData(char* data, qint64 maxSize) override
    {
        const auto n = std::min<qint64>(maxSize, _head.size());
        std::memcpy(data, _head.constData(), size_t(n));
        _head.remove(0, qsizetype(n));
        return n;
    }
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    QByteArray _head;
};

} // namespace dorvo::testing
