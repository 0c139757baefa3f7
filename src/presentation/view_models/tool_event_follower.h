#pragma once

#include <QObject>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <optional>

namespace quillmarsh {

// How a list follows what the tool layer (the command line, agents) changes behind its back:
// every event of the given names on the program's event hub runs the callback, inside the
// publish, until the follower stops or goes, or its owner goes.
class ToolEventFollower {
public:
    using OnEvent = std::function<void()>;

    ToolEventFollower(QObject *owner, QStringList events, OnEvent onEvent);
    ~ToolEventFollower();
    ToolEventFollower(const ToolEventFollower &) = delete;
    ToolEventFollower &operator=(const ToolEventFollower &) = delete;

    // No event runs the callback any more.
    void stop();

private:
    std::optional<uint64_t> subscription_;
};

} // namespace quillmarsh
