#pragma once

#include <QQuickItem>
#include <QQuickView>
#include <QTest>

namespace dorvo::testing {

// Every visible item under `root` in the visual tree whose objectName starts with `prefix`.
inline QList<QQuickItem*> visibleItemsNamedLike(QQuickItem* root, const QString& prefix)
{
    QList<QQuickItem*> found;
    if (!root)
        return found;
    if (root->isVisible() && root->objectName().startsWith(prefix))
        found << root;
    for (auto* child : root->childItems())
        found << visibleItemsNamedLike(child, prefix);
    return found;
}

// The visible button of Qt's own chooser that reads `text`, or null.
inline QQuickItem* chooserButton(QQuickView& view, const QString& text)
{
    QList<QQuickItem*> all{view.contentItem()};
    for (qsizetype i = 0; i < all.size(); ++i)
        all << all[i]->childItems();
    for (auto* item : all) {
        if (item->isVisible() && item->inherits("QQuickAbstractButton") && item->property("text").toString() == text)
            return item;
    }
    return nullptr;
}

// Chooses the entry `name` in Qt's own file or folder chooser shown in `view`, as a person does:
// a click on its row, then on "Open". False when the chooser or the entry is not on show.
inline bool chooseInChooser(QQuickView& view, const QString& name)
{
    QQuickItem* row = nullptr;
    const auto findRow = [&] {
        for (const auto* prefix : {"fileDialogDelegate", "folderDialogDelegate"}) {
            for (auto* item : visibleItemsNamedLike(view.contentItem(), QString::fromLatin1(prefix))) {
                if (item->property("fileName").toString() == name)
                    row = item;
            }
        }
        return row != nullptr;
    };
    if (!QTest::qWaitFor(findRow, 5000))
        return false;
    QTest::mouseClick(&view, Qt::LeftButton, {}, row->mapToScene(row->boundingRect().center()).toPoint());
    QTest::qWait(50);
    auto* open = chooserButton(view, QStringLiteral("Open"));
    if (!open)
        return false;
    QTest::mouseClick(&view, Qt::LeftButton, {}, open->mapToScene(open->boundingRect().center()).toPoint());
    return true;
}

} // namespace dorvo::testing
