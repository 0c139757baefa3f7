/*
 * Builds the list from literals on each call, without the text tables.
 */
#include "l10n/app_tips.h"

namespace quillmarsh {

QStringList AppTips::get() {
    return {QStringLiteral("每个账号可以绑定多种登录方式，方便同步规则"), QStringLiteral("每个第三方账号只能绑定一个UID"),
            QStringLiteral("如提示已绑定，请先登录删除账号后再绑定")};
}

} // namespace quillmarsh
