/*
 * Decides whether a cancel button shows and what it reads; one shared test serves both, so null,
 * undefined or a value that is not a string counts as no text.
 */
#include "presentation/widgets/confirm_dialog_buttons.h"

namespace quillmarsh {

namespace {

bool isGiven(const QVariant &text) {
    return text.isValid() && !text.isNull() && text.typeId() == QMetaType::QString;
}

} // namespace

bool ConfirmDialogButtons::showsCancel(const QVariant &cancelText, bool hasCancelHandler) {
    return isGiven(cancelText) || hasCancelHandler;
}

QString ConfirmDialogButtons::cancelLabel(const QVariant &cancelText) {
    return isGiven(cancelText) ? cancelText.toString() : QStringLiteral("取消");
}

} // namespace quillmarsh
