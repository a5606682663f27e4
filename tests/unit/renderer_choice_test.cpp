/*
 * Checks how chooseRenderer picks the Qt Quick renderer from an environment value, a setting and,
 * only when neither decides, a probe of the OpenGL renderer string. Each data row fixes the three
 * inputs, the expected renderer and whether the probe must be called. The test function hands the
 * row's renderer string to chooseRenderer through a probe lambda that records being called.
 */
#include "ui/renderer_choice.h"

#include <QTest>

using namespace dorvo;

// Registers QuickRenderer with Qt's meta-type system, which addColumn<QuickRenderer> and QFETCH
// need to keep the enum in a data row.
Q_DECLARE_METATYPE(dorvo::QuickRenderer)

class RendererChoiceTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void picksTheRenderer_data()
    {
        QTest::addColumn<QString>("environment");
        QTest::addColumn<QString>("setting");
        // "-": no OpenGL context could be made.
        QTest::addColumn<QString>("glRenderer");
        QTest::addColumn<QuickRenderer>("expected");
        // Whether chooseRenderer must call the probe for this row.
        QTest::addColumn<bool>("probed");

        const auto gl = QuickRenderer::openGl;
        const auto sw = QuickRenderer::software;
        const QString llvmpipe = QStringLiteral("llvmpipe (LLVM 15.0.6, 256 bits)");
        const QString intel = QStringLiteral("Mesa Intel(R) UHD Graphics 620 (KBL GT2)");
        // Rows up to the GPU names leave environment and setting empty, so the probe alone
        // decides. Software rasterizer names, no context and an empty string all give software,
        // and a hardware GPU name gives openGl.
        QTest::newRow("llvmpipe") << QString() << QString() << llvmpipe << sw << true;
        QTest::newRow("softpipe") << QString() << QString() << QStringLiteral("softpipe") << sw << true;
        QTest::newRow("swrast") << QString() << QString() << QStringLiteral("Mesa DRI swrast") << sw << true;
        QTest::newRow("classic software rasterizer") << QString() << QString()
                                                     << QStringLiteral("Software Rasterizer") << sw << true;
        QTest::newRow("Windows without a driver") << QString() << QString() << QStringLiteral("GDI Generic") << sw
                                                  << true;
        QTest::newRow("no context") << QString() << QString() << QStringLiteral("-") << sw << true;
        QTest::newRow("empty renderer string") << QString() << QString() << QString() << sw << true;
        QTest::newRow("a GPU") << QString() << QString() << intel << gl << true;
        QTest::newRow("NVIDIA") << QString() << QString() << QStringLiteral("NVIDIA GeForce RTX 3060/PCIe/SSE2") << gl
                                << true;
        // "auto" and an unrecognised value such as "vulkan" both fall through to the probe.
        // "software" and "opengl" decide without it, even against what the probe would report.
        QTest::newRow("automatic setting probes") << QString() << QStringLiteral("auto") << intel << gl << true;
        QTest::newRow("unknown setting probes") << QString() << QStringLiteral("vulkan") << llvmpipe << sw << true;
        QTest::newRow("setting software over a GPU") << QString() << QStringLiteral("software") << intel << sw << false;
        QTest::newRow("setting opengl over llvmpipe") << QString() << QStringLiteral("opengl") << llvmpipe << gl
                                                      << false;
        // A non-empty environment value beats the setting: "software" wins over setting "opengl",
        // and "rhi" gives openGl over setting "software" and a software renderer string.
        QTest::newRow("environment software over a GPU") << QStringLiteral("software") << QString() << intel << sw
                                                         << false;
        QTest::newRow("environment over the setting") << QStringLiteral("software") << QStringLiteral("opengl")
                                                      << intel << sw << false;
        QTest::newRow("environment rhi over llvmpipe") << QStringLiteral("rhi") << QStringLiteral("software")
                                                       << llvmpipe << gl << false;
    }

    void picksTheRenderer()
    {
        QFETCH(QString, environment);
        QFETCH(QString, setting);
        QFETCH(QString, glRenderer);
        QFETCH(QuickRenderer, expected);
        QFETCH(bool, probed);

        bool asked = false;
        // The probe is a callable returning std::optional<QString>, where std::nullopt stands for
        // a failed context, distinct from an empty renderer string.
        const auto choice = chooseRenderer(environment, setting, [&]() -> std::optional<QString> {
            asked = true;
            if (glRenderer == QLatin1String("-"))
                return std::nullopt;
            return glRenderer;
        });
        QCOMPARE(choice.renderer, expected);
        QCOMPARE(asked, probed); // the probe makes a GL context: only when nothing else decides
        // byEnvironment must be true exactly when an environment value was given, and in every row
        // such a value also decides the renderer.
        QCOMPARE(choice.byEnvironment, !environment.isEmpty());
        // Every path, with or without the probe, must give a non-empty reason.
        QVERIFY(!choice.reason.isEmpty());
    }
};

QTEST_GUILESS_MAIN(RendererChoiceTest)
#include "renderer_choice_test.moc"
