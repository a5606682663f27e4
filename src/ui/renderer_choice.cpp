/*
 * Decides between Qt Quick's OpenGL and software renderers and applies the choice. chooseRenderer
 * is a pure decision over the QT_QUICK_BACKEND value, the settings value and a probe it calls only
 * when needed, so tests can pass their own probe. pickQuickRenderer feeds it the real environment
 * and probeOpenGlRenderer, sets the graphics API unless the environment variable already decided,
 * and logs the result with its reason.
 */
#include "renderer_choice.h"

#include "core/base/log.h"

#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <QQuickWindow>
#include <QSGRendererInterface>

#include <array>

namespace dorvo {

bool isSoftwareRasteriser(const QString& glRenderer)
{
    // Matching is a case-insensitive substring test, so any renderer string that merely contains
    // one of these names counts as software.
    static constexpr std::array names{"llvmpipe", "softpipe", "swrast", "software rasterizer", "gdi generic"};
    for (const char* name : names) {
        if (glRenderer.contains(QLatin1String(name), Qt::CaseInsensitive))
            return true;
    }
    return false;
}

RendererChoice chooseRenderer(const QString& environment, const QString& setting,
                              const std::function<std::optional<QString>()>& glRenderer)
{
    if (!environment.isEmpty()) {
        // Only the exact value "software" selects software; any other non-empty value, e.g. "rhi",
        // yields openGl with byEnvironment true.
        const bool software = environment == QLatin1String("software");
        return {software ? QuickRenderer::software : QuickRenderer::openGl, true,
                QStringLiteral("QT_QUICK_BACKEND=") + environment};
    }
    if (setting == QLatin1String("software"))
        return {QuickRenderer::software, false, QStringLiteral("chosen in the settings")};
    if (setting == QLatin1String("opengl"))
        return {QuickRenderer::openGl, false, QStringLiteral("chosen in the settings")};

    // The probe runs only here, after both the environment and the setting have declined, so a
    // fixed choice never pays for creating a context.
    const auto renderer = glRenderer();
    // An empty renderer string is treated the same as having no context and falls back to
    // software.
    if (!renderer || renderer->isEmpty())
        return {QuickRenderer::software, false, QStringLiteral("no OpenGL context")};
    if (isSoftwareRasteriser(*renderer))
        return {QuickRenderer::software, false, QStringLiteral("OpenGL is a software rasteriser, ") + *renderer};
    return {QuickRenderer::openGl, false, *renderer};
}

std::optional<QString> probeOpenGlRenderer()
{
    QOpenGLContext context;
    if (!context.create())
        return std::nullopt;
    QOffscreenSurface surface;
    surface.setFormat(context.format());
    surface.create();
    if (!surface.isValid() || !context.makeCurrent(&surface))
        return std::nullopt;
    // GL_RENDERER can be read only while the context is current on the surface, which is why
    // makeCurrent comes first; a null result leaves the optional empty.
    const auto* name = reinterpret_cast<const char*>(context.functions()->glGetString(GL_RENDERER));
    std::optional<QString> renderer;
    if (name)
        renderer = QString::fromLatin1(name);
    context.doneCurrent();
    return renderer;
}

RendererChoice pickQuickRenderer(const QString& setting)
{
    const auto choice = chooseRenderer(qEnvironmentVariable("QT_QUICK_BACKEND"), setting, probeOpenGlRenderer);
    if (!choice.byEnvironment)
        QQuickWindow::setGraphicsApi(choice.renderer == QuickRenderer::software ? QSGRendererInterface::Software
                                                                                : QSGRendererInterface::OpenGL);
    // With no context, for example, this logs "Dorvo: renderer: software (no OpenGL context)".
    logLine(QStringLiteral("Dorvo: renderer: %1 (%2)")
                .arg(choice.renderer == QuickRenderer::software ? QStringLiteral("software") : QStringLiteral("OpenGL"),
                     choice.reason));
    return choice;
}

} // namespace dorvo
