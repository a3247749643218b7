// The file behind the drawing: the path it was opened from or saved to, and the recovery copy
// written on a timer while the drawing has unsaved changes.
#pragma once

#include "recovery_folder.h"

#include <QObject>
#include <QString>

#include <memory>
#include <optional>

class QTimer;

namespace korvel {

class Document;

class DXFHandler : public QObject {
    Q_OBJECT

public:
    explicit DXFHandler(Document* document, QObject* parent = nullptr);
    ~DXFHandler() override;

    Document* document;
    std::optional<QString> current_filepath;

    // The user's own folder of recovery copies, shared by the instances of the program.
    static QString default_autosave_dir();
    QString autosave_dir() const { return autosave_dir_; }
    // This instance's copy, under a name of its own; the other instances' copies are never touched.
    QString autosave_path() const;

    // Runs on a timer of the GUI thread: the library is not safe from two threads, and a timer
    // never fires in the middle of a command. The interval is in seconds.
    void start_autosave(double interval_seconds = 300, const std::optional<QString>& temp_dir = std::nullopt);
    void stop_autosave(bool discard = false);
    // Removes this instance's copy.
    void discard_autosave();
    bool autosave_running() const { return timer_ != nullptr; }
    // One timeout's work: writes the recovery file when the drawing is modified.
    void autosave_step();

    // The copies in the autosave folder left by instances that are gone.
    Orphans claim_orphans() const;
    // A recovered copy becomes this instance's own: a normal close removes it, a crash leaves it
    // to be offered again. False, with the reason on the console, when it stays where it is.
    bool adopt(OrphanCopy orphan);

    // While one is alive (a long read or write that lets the event loop paint its progress), a
    // timeout writes nothing: the drawing may be half replaced.
    class Hold {
    public:
        explicit Hold(DXFHandler& handler) : handler_(handler) { ++handler_.holds_; }
        ~Hold() { --handler_.holds_; }
        Hold(const Hold&) = delete;
        Hold& operator=(const Hold&) = delete;

    private:
        DXFHandler& handler_;
    };

signals:
    // The first write that fails after a success (or since the start), for the user: a French
    // line. Every failure still goes to the console.
    void autosave_failed(const QString& message);

private:
    // The folder made private and this instance's lock in it; why not, when they cannot be.
    std::optional<QString> hold_copy();
    void release_copy();

    int holds_ = 0;
    bool failing_ = false;
    QString autosave_dir_;
    const QString copy_name_;
    std::unique_ptr<QLockFile> lock_;
    QTimer* timer_ = nullptr;
};

}  // namespace korvel
