#pragma once

#include <QString>

namespace quillmarsh::platform {

// Where a path really leads once every symbolic link on its way is followed.
class RealLocation {
public:
    // The path made absolute against the working folder, its nearest existing ancestor resolved
    // through its links, and the part that does not exist yet appended as written. A link at
    // the end that leads nowhere is followed too, since writing through it would create what it
    // names. Reads only; never throws; answers the absolute path lexically normalised when
    // nothing on the way can be resolved.
    static QString of(const QString &path);
};

} // namespace quillmarsh::platform
