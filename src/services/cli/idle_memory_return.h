#pragma once

#include <QTimer>

#include <chrono>
#include <functional>

namespace quillmarsh {

// Hands the memory a large answer left freed back to the system once the window process has
// been quiet for a moment. Handing it back walks the whole heap and costs every processor a
// flush; done between two requests of a script it would hold up the second one.
class IdleMemoryReturn {
public:
    using GiveBack = std::function<void()>;
    static constexpr std::chrono::milliseconds kQuiet{1000};

    explicit IdleMemoryReturn(GiveBack giveBack, std::chrono::milliseconds quiet = kQuiet);

    // While a request is answered, nothing is handed back.
    void requestStarted();
    void requestEnded();
    // Much memory was freed: it is handed back after the next quiet moment.
    void noteFreed();

private:
    void _waitForQuiet();

    GiveBack giveBack_;
    QTimer timer_;
    int answering_ = 0;
    bool pending_ = false;
};

} // namespace quillmarsh
