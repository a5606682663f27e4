#include "pickers.h"

#include "core/base/log.h"
#include "ui/common/dialog_watch.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QRegularExpression>

namespace dorvo {
namespace {
// The window of the nearest item that holds `object`, or null.
QWindow* windowHolding(QObject* object)
{
    for (QObject* at = object ? object->parent() : nullptr; at; at = at->parent()) {
        if (auto* window = qobject_cast<QWindow*>(at))
            return window;
        if (auto* item = qobject_cast<QQuickItem*>(at); item && item->window())
            return item->window();
    }
    return nullptr;
}

// Qt 6.4 shows its own chooser as a popup that is not modal whatever modality the dialog asks
// for: a press on its margin or beside it goes through to the window under it, and a dialog the
// chooser was opened from takes that press as one beside itself and closes under the chooser.
// The chooser on show in `window` is made modal as the dialog asks.
void keepOwnChooserModal(QWindow* window, const QObject& dialog)
{
    auto* quickWindow = qobject_cast<QQuickWindow*>(window);
    if (!quickWindow || dialog.property("modality").value<Qt::WindowModality>() == Qt::NonModal)
        return;
    for (auto* layer : quickWindow->contentItem()->childItems()) {
        for (auto* shown : layer->childItems()) {
            QObject* popup = shown->parent();
            if (popup && (popup->inherits("QQuickFolderDialogImpl") || popup->inherits("QQuickFileDialogImpl"))
                && !popup->property("modal").toBool())
                popup->setProperty("modal", true);
        }
    }
}
} // namespace

Pickers::Pickers(QObject* parent)
    : QObject(parent)
{
}

QString Pickers::fallbackProblem(QQmlEngine& engine, bool folder)
{
    const char* const property = folder ? "_dorvoFolderChooserProblem" : "_dorvoFileChooserProblem";
    const QVariant known = engine.property(property);
    if (known.isValid())
        return known.toString();
    // The very component Qt makes its own chooser of.
    QQmlComponent probe(&engine, QUrl(folder ? QStringLiteral("qrc:/qt-project.org/imports/QtQuick/Dialogs/quickimpl/qml/FolderDialog.qml")
                                             : QStringLiteral("qrc:/qt-project.org/imports/QtQuick/Dialogs/quickimpl/qml/FileDialog.qml")));
    QString problem;
    if (!probe.isReady()) {
        const auto errors = probe.errorString().trimmed();
        logLine(QStringLiteral("Dorvo: the file chooser cannot load: ") + errors);
        const auto missing = QRegularExpression(QStringLiteral("module \"([^\"]+)\" is not installed")).match(errors);
        problem = missing.hasMatch()
                      ? QStringLiteral("The file chooser could not load: the Qt module %1 is missing.").arg(missing.captured(1))
                      : QStringLiteral("The file chooser could not load.");
    }
    engine.setProperty(property, problem);
    return problem;
}

QString Pickers::open(QObject* dialog)
{
    auto* engine = dialog ? qmlEngine(dialog) : nullptr;
    if (!engine)
        return QStringLiteral("The file chooser could not be shown.");
    if (const auto problem = fallbackProblem(*engine, dialog->inherits("QQuickFolderDialog")); !problem.isEmpty())
        return problem;
    auto* window = windowHolding(dialog);
    if (!window || !window->isVisible())
        return QStringLiteral("The file chooser needs the window to be open.");
    dialog->setProperty("parentWindow", QVariant::fromValue(window));
    if (auto* watch = DialogWatch::of(*engine))
        watch->watch(dialog);
    QMetaObject::invokeMethod(dialog, "open");
    keepOwnChooserModal(window, *dialog);
    return {};
}

} // namespace dorvo
