#pragma once

#include "support/fake_phone.h"
#include "support/settle.h"

#include <QFile>
#include <QTemporaryDir>

#include <memory>

namespace dorvo::testing {

// A started controller in a data folder of its own and a started phone, paired unless asked
// not to, with a folder for the files a test sends.
struct Link {
    QTemporaryDir folder;
    QTemporaryDir files;
    std::unique_ptr<Dorvo> pc;
    std::unique_ptr<FakePhone> phone;

    std::shared_ptr<Peer> phoneOnPc() const
    {
        const auto found = pc->peers().find(phone->me().id);
        return found == pc->peers().end() ? nullptr : found->second;
    }
    QString inbox() const { return pc->inbox->dir(); }
    Json peersFile() const
    {
        QFile file(folder.path() + QStringLiteral("/peers.json"));
        return file.open(QIODevice::ReadOnly) ? Json::parse(file.readAll().toStdString()) : Json();
    }
};

inline std::unique_ptr<Link> startLink(bool paired = true)
{
    auto link = std::make_unique<Link>();
    seedIdentity(link->folder.path(), IdentityKind::pc);
    link->pc = std::make_unique<Dorvo>(testConfig(link->folder.path()));
    QCoro::waitFor(link->pc->start());
    if (!link->pc->ready)
        qFatal("the controller did not start: %s", qPrintable(link->pc->error.value_or(QString())));
    link->phone = std::make_unique<FakePhone>();
    QCoro::waitFor(link->phone->start());
    if (paired) {
        const auto outcome = settle(link->phone->pair(link->pc->pairingCode()));
        if (outcome.error)
            qFatal("pairing failed: %s", outcome.describe().constData());
    }
    return link;
}

} // namespace dorvo::testing
