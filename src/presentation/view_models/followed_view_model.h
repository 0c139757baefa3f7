#pragma once

#include <QObject>
#include <QPointer>

namespace quillmarsh {

// Points a page model at the view model it reads: from now on the page's `changed` follows the
// model's, and no longer the earlier model's; the page tells its own change once. False when the
// page already reads that model.
template <typename Page, typename Model> bool followViewModel(Page *page, QPointer<Model> &followed, Model *model) {
    if (followed == model) {
        return false;
    }
    if (followed) {
        QObject::disconnect(followed, nullptr, page, nullptr);
    }
    followed = model;
    if (model) {
        QObject::connect(model, &Model::changed, page, &Page::changed);
    }
    Q_EMIT page->changed();
    return true;
}

} // namespace quillmarsh
