#pragma once

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

class QQmlEngine;

namespace dorvo {

// Opens the file and folder choosers of QtQuick.Dialogs. Where the desktop offers no chooser of
// its own, Qt builds its own out of QML that needs more modules (Qt.labs.folderlistmodel among
// them); when that QML cannot load Qt 6.4 crashes inside open(), so it is tried first. Qt's chooser also shows only
// over a window it is given, and a dialog declared in a view that was not yet in the window has
// none: the window of the item that holds the dialog is handed over at every open.
class Pickers : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    explicit Pickers(QObject* parent = nullptr);

    // Opens `dialog` (a FileDialog or FolderDialog) over the window of the item that holds it.
    // Answers "" when it opened, otherwise a sentence for the person saying why it could not.
    Q_INVOKABLE QString open(QObject* dialog);

    // Why Qt's own file (or folder) chooser cannot be built in `engine`, for the person; "" when
    // it can. Tried once per engine and kind.
    static QString fallbackProblem(QQmlEngine& engine, bool folder);
};

} // namespace dorvo
