#pragma once

#include "release.h"

#include <QByteArray>
#include <QString>

#include <QCoro/QCoroTask>

namespace dorvo {

// Whose downloads may run.
struct SetupTrust {
    // The raw Ed25519 public key that signs release manifests; empty trusts nothing.
    QByteArray packageKey;
    // Windows: SHA-256 (lower-case hex) of the Authenticode signer certificate's DER
    // SubjectPublicKeyInfo; empty trusts no setup.
    QString signerKey;
};

// Whether `trust` can tell a genuine download on this system: the package key, and on Windows
// the signer's key too. Without it releases are announced, never downloaded.
bool trustIsComplete(const SetupTrust& trust);

// The program to hand to the system from a download whose digest matched its verified manifest:
// on Windows the setup, unpacked first from a zip whose entries all stay inside its folder, when
// a certificate with the pinned key signed it validly; on Linux the package itself. Throws
// UpdateError with the sentence to show (no setup inside, unsafe archive, unsigned, signed by
// someone else), std::runtime_error for anything else.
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
