#pragma once

#include <QList>
#include <QObject>

#include <qcoro/qcorotask.h>

#include <functional>

namespace quillmarsh {

// The scans and batch runs under way, each from its start to its end, so that a sign-out that
// removes the user's data can stop them and await their end before it clears: none of them
// stores a record after the clear.
class RunsUnderWay : public QObject {
    Q_OBJECT
public:
    // One run under way while it lives; stop ends the run as its own stop would, at its next file,
    // every file moved so far recorded.
    class Entry {
    public:
        Entry(RunsUnderWay &runs, std::function<void()> stop);
        ~Entry();
        Entry(const Entry &) = delete;
        Entry &operator=(const Entry &) = delete;

    private:
        friend class RunsUnderWay;
        RunsUnderWay &runs_;
        std::function<void()> stop_;
    };

    // Asks every run under way to stop, and every run that starts meanwhile, and awaits the end
    // of all of them.
    QCoro::Task<> stopAll();

Q_SIGNALS:
    void lastEnded();

private:
    QList<Entry *> entries_;
    int stopping_ = 0;
};

} // namespace quillmarsh
