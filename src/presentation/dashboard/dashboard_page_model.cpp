/*
 * Turns dashboard counts and records into what the home page shows: a percentage, colour names,
 * label keys and a local clock time. The rate, its colour and the palette are computed at each
 * read, so raising changed is enough to refresh them. The rules for rates, labels and times are
 * static and work without a view model.
 */
#include "presentation/dashboard/dashboard_page_model.h"

#include "presentation/theme/current_theme.h"
#include "presentation/theme/tag_palette.h"
#include "presentation/theme/theme_manager.h"
#include "presentation/view_models/followed_view_model.h"

#include <array>
#include <tuple>

namespace quillmarsh {

namespace {

// Action type, label key, colour; every other type reads actionDefault in the accent colour.
const std::array<std::tuple<const char *, const char *, const char *>, 9> kActivities = {{
    {"moveFile", "actionMove", "accent"},
    {"copyFile", "actionCopy", "blue"},
    {"renameFile", "actionRename", "orange"},
    {"deleteFile", "actionDelete", "red"},
    {"unzip", "actionUnzip", "teal"},
    {"compress", "actionCompress", "purple"},
    {"createDir", "actionCreateDir", "accent"},
    {"vacuumDir", "actionVacuumDir", "accent"},
    {"forceRemoveReadOnly", "actionForceRemoveReadOnly", "accent"},
}};

} // namespace

DashboardPageModel::DashboardPageModel(QObject *parent) : QObject(parent) {
    // The palette is built from the current theme, so a theme change is passed on as changed.
    connect(&CurrentTheme::instance(), &CurrentTheme::changed, this, &DashboardPageModel::changed);
}

void DashboardPageModel::setDashboardViewModel(DashboardViewModel *model) {
    followViewModel(this, dashboard_, model);
}

QObject *DashboardPageModel::dashboardViewModelObject() const {
    return dashboard_;
}

void DashboardPageModel::setDashboardViewModelObject(QObject *model) {
    // An object of another class casts to null and is handled as if null had been set.
    setDashboardViewModel(qobject_cast<DashboardViewModel *>(model));
}

int DashboardPageModel::successRate() const {
    // dashboard_ is a QPointer: it turns null when the view model is destroyed, and the rate falls
    // back to 0.
    return dashboard_ ? successRate(dashboard_->successCount(), dashboard_->totalCount()) : 0;
}

QString DashboardPageModel::successRateColor() const {
    // Without a model or records the rate is 0, so the colour is red.
    return rateColor(successRate());
}

QVariantMap DashboardPageModel::palette() const {
    return tagPalette(CurrentTheme::instance().data());
}

int DashboardPageModel::successRate(qint64 successCount, qint64 totalCount) {
    if (totalCount < 1) {
        return 0;
    }
    // Rounds in whole numbers by adding half the divisor, with both sides doubled to avoid a
    // fraction. 2 of 3 gives (400 + 3) / 6 = 67; 1 of 200 gives (200 + 200) / 400 = 1.
    return int((200 * successCount + totalCount) / (2 * totalCount));
}

QString DashboardPageModel::rateColor(int rate) {
    if (rate >= 90) {
        return QStringLiteral("green");
    }
    return rate >= 70 ? QStringLiteral("orange") : QStringLiteral("red");
}

QVariantMap DashboardPageModel::activity(const QString &actionType, bool success) {
    // Failure wins over the type: a failed moveFile shows actionError in red, not actionMove.
    if (!success) {
        return {{"labelKey", QStringLiteral("actionError")}, {"color", QStringLiteral("red")}};
    }
    for (const auto &[type, key, color] : kActivities) {
        if (actionType == QLatin1String(type)) {
            return {{"labelKey", QString::fromLatin1(key)}, {"color", QString::fromLatin1(color)}};
        }
    }
    return {{"labelKey", QStringLiteral("actionDefault")}, {"color", QStringLiteral("accent")}};
}

QString DashboardPageModel::timeText(const QDateTime &timestamp) {
    return timestamp.toLocalTime().toString(QStringLiteral("HH:mm"));
}

void DashboardPageModel::openPage(int index) {
    themeManager().setSelectedIndex(index);
}

} // namespace quillmarsh
