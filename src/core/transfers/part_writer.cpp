#include "core/transfers/part_writer.h"

#include "core/base/worker.h"
#include "platform/platform.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStorageInfo>
#include <QThreadPool>

#include <stdexcept>

namespace dorvo {
namespace {
// Threads of their own: disk writes must not wait behind digests of whole files or picture
// decoding on the global pool. Uploads run one append at a time each, so a few threads serve
// many uploads.
QThreadPool& diskWriters()
{
    static QThreadPool pool;
    static const bool sized = (pool.setMaxThreadCount(4), true);
    Q_UNUSED(sized)
    return pool;
}

// Opens the part file for appending. The parts folder is made at start; it is made again only
// when the file cannot be opened because the folder went away meanwhile.
void openForAppend(QFile& file)
{
    constexpr auto mode = QIODevice::Append | QIODevice::Unbuffered;
    if (file.open(mode))
        return;
    const auto folder = QFileInfo(file.fileName()).path();
    if (QFileInfo::exists(folder) || !QDir().mkpath(folder) || !file.open(mode))
        throw std::runtime_error(file.errorString().toStdString());
}
} // namespace

struct PartWriter::State {
    QFile file;
    std::shared_ptr<GrowingDigest> digest;
    QByteArray buffer;
    qint64 written = 0;
    bool diskFull = false;
};

PartWriter::PartWriter(QString path, qint64 have, std::shared_ptr<GrowingDigest> digest)
    : _state(std::make_shared<State>())
{
    _state->file.setFileName(path);
    _state->written = have;
    _state->digest = std::move(digest);
}

PartWriter::~PartWriter() = default;

QByteArray& PartWriter::buffer()
{
    return _state->buffer;
}

qint64 PartWriter::written() const
{
    return _state->written;
}

bool PartWriter::diskFull() const
{
    return _state->diskFull;
}

QCoro::Task<bool> PartWriter::flush()
{
    auto appending = _append(false);
    co_return co_await appending;
}

QCoro::Task<bool> PartWriter::finish()
{
    auto appending = _append(true);
    co_return co_await appending;
}

QCoro::Task<bool> PartWriter::_append(bool last)
{
    if (!last && _state->buffer.isEmpty())
        co_return true;
    auto writing = onWorker(diskWriters(), [state = _state, last] {
        if (!state->file.isOpen()) {
            openForAppend(state->file);
            state->written = state->file.size();
        }
        auto& out = state->buffer;
        const bool whole = out.isEmpty() || state->file.write(out) == out.size();
        if (whole && !out.isEmpty()) {
            if (state->digest)
                state->digest->add(out);
            platform::startWriteback(state->file.handle(), state->written, out.size());
            state->written += out.size();
        } else if (!whole) {
            // A write that found no space at all is a resource error; one that fell short leaves
            // no error, but then the disk has less room than the write asked for.
            state->diskFull = state->file.error() == QFileDevice::ResourceError
                              || QStorageInfo(QFileInfo(state->file.fileName()).path()).bytesAvailable() < out.size();
            state->file.resize(state->written);
        }
        out.resize(0); // keeps the allocation
        if (last)
            state->file.close();
        return whole;
    });
    co_return co_await writing;
}

QCoro::Task<> PartWriter::close()
{
    if (!_state->file.isOpen())
        co_return;
    auto closing = onWorker(diskWriters(), [state = _state] {
        state->file.close();
        return true;
    });
    co_await closing;
}

} // namespace dorvo
