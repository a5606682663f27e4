#pragma once

#include "release.h"

#include <QByteArray>
#include <QString>

#include <QCoro/QCoroTask>

namespace dorvo {

// Whose downloads may run.
struct SetupTrust {
    QString expectedSigner; // Windows: the Authenticode signer's simple name
    QByteArray packageKey;  // Linux: the raw Ed25519 public key; empty trusts nothing
};

// The program to hand to the system from a download whose digest was checked: on Windows the
// setup (unpacked first from a zip) when the expected signer signed it validly; on Linux the
// package itself when its signature verifies against the package key. Throws UpdateError with
// the sentence to show (no setup inside, unsigned, signed by someone else), std::runtime_error
// for anything else.
QCoro::Task<QString> checkedSetup(QString path, Release release, SetupTrust trust);

// Windows: starts the setup detached and silent; Linux: opens the package with the desktop's
// software installer. True when the system took it.
bool launchSetup(const QString& path);

// Whether the program ends once the setup started (the setup replaces it); on Linux the
// installer runs beside it.
bool setupReplacesProgram();

// The status line while the setup is handed over.
QString launchingText();

} // namespace dorvo
