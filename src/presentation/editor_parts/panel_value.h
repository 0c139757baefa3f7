#pragma once

#include <QString>

namespace quillmarsh {

// The value a value panel was last given or reported. A panel reads a value afresh only when
// it differs from this one, so its own state (a unit, a mode, a box's text) survives the owner
// handing back what the panel reported.
class PanelValue {
public:
    // Whether the panel must read value: the first one always, afterwards a different one.
    bool give(const QString &value) {
        if (given_ && value == text_) {
            return false;
        }
        keep(value);
        return true;
    }
    // A value the panel reported itself.
    void keep(const QString &value) {
        text_ = value;
        given_ = true;
    }
    const QString &text() const { return text_; }

private:
    QString text_;
    bool given_ = false;
};

} // namespace quillmarsh
