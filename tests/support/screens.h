#pragma once

#include "ui/common/theme.h"
#include "ui/engine_setup.h"

#include <QByteArray>
#include <QColor>
#include <QMimeData>
#include <QQmlComponent>
#include <QQuickItem>
#include <QQuickView>
#include <QTest>
#include <QWindow>

#include <chrono>
#include <memory>

namespace dorvo::testing {

// Every item under `root` in the visual tree (itself included); items made by repeaters and
// views are not QObject children of what shows them.
inline QList<QQuickItem*> itemsUnder(QQuickItem* root)
{
    QList<QQuickItem*> items;
    if (!root)
        return items;
    items << root;
    for (auto* child : root->childItems())
        items << itemsUnder(child);
    return items;
}

// Drops the files on the window at `at` as a file manager does: enter, move, drop.
inline void dropFiles(QQuickView& view, const QStringList& paths, QPoint at)
{
    QMimeData data;
    QList<QUrl> urls;
    for (const auto& path : paths)
        urls << QUrl::fromLocalFile(path);
    data.setUrls(urls);
    QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&view, &enter);
    QDragMoveEvent move(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&view, &move);
    QDropEvent dropped(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&view, &dropped);
}

// Shows the screens' root in `view` at 1240×780 on the page background; false when it did not
// load or show.
inline bool showRootView(QQuickView& view)
{
    prepareQmlEngine(*view.engine());
    view.setResizeMode(QQuickView::SizeRootObjectToView);
    view.setColor(QColor::fromRgba(palette::background));
    view.resize(1240, 780);
    view.setSource(rootViewUrl());
    if (view.status() != QQuickView::Ready)
        return false;
    view.show();
    return QTest::qWaitForWindowExposed(&view);
}

// Shows a QML sheet (an Item of a fixed size, importing what it needs) in `view`, sized to it;
// the sheet's root object, owned by the view, or null when it did not build or show.
inline QObject* showSheet(QQuickView& view, const QByteArray& qml, quint32 background = palette::background)
{
    prepareQmlEngine(*view.engine());
    view.setColor(QColor::fromRgba(background));
    QQmlComponent sheet(view.engine());
    sheet.setData(qml, QUrl());
    auto* root = qobject_cast<QQuickItem*>(sheet.create());
    if (!root) {
        qWarning("%s", qPrintable(sheet.errorString()));
        return nullptr;
    }
    view.setContent(QUrl(), &sheet, root);
    view.resize(root->size().toSize());
    view.show();
    return QTest::qWaitForWindowExposed(&view) ? root : nullptr;
}

// The frames `window` draws while the event loop runs for `span`.
inline int framesDrawn(QQuickWindow& window, std::chrono::milliseconds span)
{
    int frames = 0;
    const auto counting = QObject::connect(&window, &QQuickWindow::frameSwapped, &window, [&frames] { ++frames; });
    QTest::qWait(int(span.count()));
    QObject::disconnect(counting);
    return frames;
}

// Another window, shown and made the active one, as when the person turns to another program;
// `window` is then in the background until it is activated again.
inline std::unique_ptr<QWindow> activateAnotherWindow(QWindow& window)
{
    auto other = std::make_unique<QWindow>();
    other->resize(200, 200);
    other->show();
    other->requestActivate();
    if (!QTest::qWaitForWindowActive(other.get()) || !QTest::qWaitFor([&window] { return !window.isActive(); }))
        return nullptr;
    return other;
}

// The window draws while it is the active one, nothing while another window is, and again once
// it is active anew: motion that only decorates rests in the background.
inline void verifyDrawsOnlyWhileActive(QQuickView& view)
{
    using namespace std::chrono_literals;
    view.requestActivate();
    QVERIFY(QTest::qWaitForWindowActive(&view));
    // Drawn without a GPU, the slowest ambient motion steps 8 times a second.
    QVERIFY(framesDrawn(view, 1s) >= 5);

    auto other = activateAnotherWindow(view);
    QVERIFY(other);
    QTest::qWait(100); // a frame already asked for
    QCOMPARE(framesDrawn(view, 1s), 0);

    view.requestActivate();
    QVERIFY(QTest::qWaitForWindowActive(&view));
    QVERIFY(framesDrawn(view, 1s) >= 5);
}

} // namespace dorvo::testing
