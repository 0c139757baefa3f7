#pragma once

#include <QString>

#include <atomic>
#include <memory>

namespace quillmarsh {

class SqliteConnection;
class WriteGate;

// One run of the checkpoint worker: copies the write-ahead log into the database and starts the
// log over, all on the worker's thread, so that no writer waits for the syncs this takes.
//
// The log starts over in the first commit after it was copied whole, and that commit syncs the
// log's new header. A reader pinned to the log stops any other connection from starting it over
// (its commits append instead), so the worker can copy while the writers go on and then start the
// log over itself, in one small write of its own within a turn of the store's write gate.
// Writers that keep the log from being copied whole are held back once it has grown to
// kFarAheadPages (WalCheckpointer holds them back at the commit that gets it there): the worker then
// copies the rest within its turn, while they wait for the gate, and lets them on as its run ends.
class WalCatchUp {
public:
    static constexpr int kFarAheadPages = 2000;

    WalCatchUp(QString filePath, std::shared_ptr<WriteGate> gate);

    // Copies round after round until the log has been copied whole, then starts it over; gives up
    // when `stop` is set or the turn or a lock is not had in time. A reader of another connection
    // still reading the log keeps it from starting over: it then goes on growing from where it is.
    void run(const std::atomic_bool &stop);

private:
    // Lets the writers held back on the gate go on as it goes.
    class WritersLetOn {
    public:
        explicit WritersLetOn(WriteGate &gate) : gate_(gate) {}
        ~WritersLetOn();
        WritersLetOn(const WritersLetOn &) = delete;
        WritersLetOn &operator=(const WritersLetOn &) = delete;

    private:
        WriteGate &gate_;
    };

    // A read transaction over the log as it is now: while it lasts, no other connection starts the
    // log over, and no checkpoint copies what was logged after it began.
    class LogPin {
    public:
        explicit LogPin(SqliteConnection &pin);
        ~LogPin();
        LogPin(const LogPin &) = delete;
        LogPin &operator=(const LogPin &) = delete;
        void release();

    private:
        SqliteConnection &pin_;
        bool held_ = true;
    };

    // A checkpoint that did not run (another connection's is under way) leaves the log to that one.
    struct Copied {
        bool ran = false;
        int logged = 0;
        int copied = 0;
    };
    static Copied checkpoint(SqliteConnection &copier);
    // False, having done nothing, where the gate was not had in time, or where the writers added to
    // the log since the pin was taken and are not far ahead: the next round copies that first.
    bool startOver(SqliteConnection &copier, LogPin &pinned, bool copiedWhole, bool farAhead,
                   unsigned long endedBefore);

    QString filePath_;
    std::shared_ptr<WriteGate> gate_;
};

} // namespace quillmarsh
