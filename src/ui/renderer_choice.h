#pragma once

#include <QString>

#include <functional>
#include <optional>

namespace dorvo {

// Which of Qt Quick's renderers draws the window. OpenGL through a software rasteriser costs
// a whole core to redraw what the software renderer draws for a tenth of that, and it takes
// more memory; so OpenGL is used only where a driver with a GPU serves it.
enum class QuickRenderer { openGl, software };

struct RendererChoice {
    QuickRenderer renderer = QuickRenderer::openGl;
    // QT_QUICK_BACKEND decides: Qt reads it itself and is left alone.
    bool byEnvironment = false;
    // Why, for the log line.
    QString reason;
};

// The renderer for `environment` (QT_QUICK_BACKEND's value), `setting` (settings.json's
// "renderer": "software", "opengl", or anything else for the automatic choice) and, asked only
// when neither decides, `glRenderer`: the GL_RENDERER of a probe context, none when no OpenGL
// context could be made. The environment wins over the setting, the setting over the probe.
RendererChoice chooseRenderer(const QString& environment, const QString& setting,
                              const std::function<std::optional<QString>()>& glRenderer);

// True for the renderer strings of Mesa's and Windows' software rasterisers.
bool isSoftwareRasteriser(const QString& glRenderer);

// GL_RENDERER of a context made on an offscreen surface; none when no context can be made.
// Needs the QGuiApplication.
std::optional<QString> probeOpenGlRenderer();

// Chooses the renderer for the windows about to be made, applies it and logs it ("Dorvo: renderer
// …"). Call after the QGuiApplication exists and before the first QQuickWindow.
RendererChoice pickQuickRenderer(const QString& setting);

} // namespace dorvo
