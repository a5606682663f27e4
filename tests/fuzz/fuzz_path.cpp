// Paths sent by a paired phone, against a real folder tree with links inside and out: whatever
// resolves lies inside its shared folder, never in the parts folder; everything else is refused
// with the error a phone is shown.
#include "core/base/dorvo_exception.h"
#include "core/files/path_rules.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <cstdint>
#include <cstdlib>
#include <vector>

using namespace Qt::StringLiterals;

namespace {
void require(bool condition)
{
    if (!condition)
        std::abort();
}

void write(const QString& path)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    require(file.open(QIODevice::WriteOnly));
    file.write("x");
}

void link(const QString& target, const QString& at)
{
    require(QFile::link(target, at));
}

// shared/ holds files, a folder, the parts folder and links that stay inside and lead out;
// outside/ is what no phone may reach.
struct Tree {
    QTemporaryDir folder;
    std::vector<dorvo::SharedRoot> roots;
    QString sharedReal;

    Tree()
    {
        const auto shared = folder.filePath(QStringLiteral("shared"));
        const auto outside = folder.filePath(QStringLiteral("outside"));
        write(shared + u"/a.txt"_s);
        write(shared + u"/docs/b.txt"_s);
        write(shared + u"/docs/deep/c.txt"_s);
        write(shared + u"/.dorvo-parts/p.part"_s);
        write(outside + u"/secret.txt"_s);
        link(shared + u"/docs"_s, shared + u"/in-link"_s);
        link(outside, shared + u"/out-link"_s);
        link(u".."_s, shared + u"/docs/up"_s);
        link(outside + u"/secret.txt"_s, shared + u"/docs/escape.txt"_s);
        link(shared + u"/.dorvo-parts"_s, shared + u"/docs/parts-link"_s);
        roots = {{u"shared"_s, u"Shared"_s, shared}, {u"docs"_s, u"Docs"_s, shared + u"/docs"_s}};
        sharedReal = QFileInfo(shared).canonicalFilePath();
    }
};
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const Tree tree;
    if (size == 0)
        return 0;
    const auto& root = tree.roots[data[0] % tree.roots.size()];
    const bool allowRoot = data[0] & 0x80;
    const auto path = QString::fromUtf8(reinterpret_cast<const char*>(data + 1), qsizetype(size - 1));

    QString resolved;
    try {
        resolved = dorvo::resolveIn(root, path, allowRoot);
    } catch (const dorvo::DorvoException& e) {
        const auto status = e.status().value_or(0);
        require(status == 400 || status == 403 || status == 404);
        return 0;
    }
    const auto real = QFileInfo(resolved).canonicalFilePath();
    const auto rootReal = QFileInfo(root.path).canonicalFilePath();
    require(!real.isEmpty());
    require(real == rootReal ? allowRoot : real.startsWith(rootReal + u'/'));
    require(real.startsWith(tree.sharedReal) && !dorvo::inPartsFolder(real.mid(tree.sharedReal.size())));
    return 0;
}
