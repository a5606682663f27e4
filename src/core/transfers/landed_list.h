#pragma once

#include "core/records/landed_file.h"

#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace dorvo {

class DeferredSave;
class Inbox;

// The files that arrived here or were sent from here, newest first, at most 200, mirrored to
// landed.json in the application-support folder; and the file-manager actions on them.
class LandedList : public QObject {
    Q_OBJECT

public:
    using Files = std::vector<std::shared_ptr<LandedFile>>;

    // `home` gives the application-support folder (empty: nothing is read or written); `inbox`
    // is the owner's inbox, filled in when it starts.
    LandedList(std::function<QString()> home, const std::optional<Inbox>& inbox, QObject* parent = nullptr);
    ~LandedList() override;

    const Files& files() const { return _landed; }

    // Reads landed.json; a damaged file leaves the rows read before the damage.
    void load();
    // Puts the files at the front of the list and keeps the newest 200. The list is saved
    // shortly after, together with the landings that follow, and at the latest when the
    // application quits or the list goes away; clearing saves at once.
    void add(const Files& files);
    void clear();
    // Shows the inbox folder, or a landed file selected in its folder, in the file manager.
    // Throws DorvoException in the words for the person when no file manager can show it, and
    // from openInbox before the inbox is ready.
    void openInbox() const;
    static void reveal(const QString& path);

Q_SIGNALS:
    // The list was emptied by the user.
    void changed();
    // `count` files were put at rows 0 … count - 1.
    void filesAdded(int count);
    // The rows from `first` to the end were dropped to keep the newest 200.
    void filesDropped(int first);
    // Every row was dropped.
    void cleared();

private:
    // Writes the whole list; a failed write is ignored, the next change writes it again.
    void save() const;

    std::function<QString()> _home;
    const std::optional<Inbox>& _inbox;
    Files _landed;
    // Last, so that a save still pending when the list goes away finds the rows alive.
    std::unique_ptr<DeferredSave> _saving;
};

} // namespace dorvo
