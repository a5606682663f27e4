#pragma once

#include <QObject>

namespace dorvo {

// The desktop settings the window and the tray act on.
class ViewSettings : public QObject {
    Q_OBJECT

public:
    static ViewSettings& I();

    bool closeToTray() const { return _closeToTray; }
    bool startHidden() const { return _startHidden; }
    bool proView() const { return _proView; }
    void setProView(bool value);

Q_SIGNALS:
    void changed();

private:
    bool _closeToTray = true;
    bool _startHidden = true;
    bool _proView = false;
};

} // namespace dorvo
