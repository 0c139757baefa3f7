/*
 * Checks the settings page model against the real autostart entry on disk, and its language, link
 * and notice rules as plain static functions. The switch tests change the entry through the page
 * and then look at it through a separate LaunchAtLogin object, so the page's own word is not the
 * only proof. A page shows the switch as on until readLaunchAtLogin is called, which is why each
 * test reads before it judges. The entry is shared by these tests, so each one leaves it absent.
 */
#include "core/app_info.h"
#include "platform/launch_at_login.h"
#include "presentation/settings/app_settings_page_model.h"
#include "presentation/shell/legal_links.h"
#include "support/await_task.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <gtest/gtest.h>

using namespace quillmarsh;
using namespace quillmarsh::test;

namespace {

class AppSettingsPageModelTest : public ::testing::Test {
protected:
    // The entry is built from the application name, so the information must be loaded first.
    void SetUp() override { awaitTask(AppInfo::init()); }

    static platform::LaunchAtLogin entry() {
        return platform::LaunchAtLogin(AppInfo::instance().appName, QCoreApplication::applicationFilePath());
    }
};

TEST_F(AppSettingsPageModelTest, TheSwitchWritesAndRemovesTheAutostartEntryAndShowsItOnTheNextVisit) {
    AppSettingsPageModel page;
    EXPECT_TRUE(page.launchAtLogin()) << "shown on until the entry is read";
    page.readLaunchAtLogin();
    EXPECT_FALSE(page.launchAtLogin());

    page.setLaunchAtLogin(true);
    EXPECT_TRUE(page.launchAtLogin());
    EXPECT_TRUE(QFile::exists(entry().entryPath()));
    EXPECT_TRUE(entry().isEnabled());

    page.setLaunchAtLogin(false);
    EXPECT_FALSE(entry().isEnabled());
    // A new page starts as on, so the off state below can only come from reading the entry.
    AppSettingsPageModel nextVisit;
    nextVisit.readLaunchAtLogin();
    EXPECT_FALSE(nextVisit.launchAtLogin());
}

TEST_F(AppSettingsPageModelTest, AnEntryThatCannotBeWrittenKeepsTheSwitchAndTellsItToShowAgain) {
    AppSettingsPageModel page;
    page.readLaunchAtLogin();
    // Drops the last part of the path: "/a/b/c.desktop" gives "/a/b".
    const QString folder = entry().entryPath().section('/', 0, -2);
    QDir(folder).removeRecursively();
    // The temporary QFile creates the file and closes it at once. With a file of that name in
    // place the folder cannot be made, so the write must fail.
    ASSERT_TRUE(QFile(folder).open(QIODevice::WriteOnly)) << "a file where the folder belongs";
    QSignalSpy shown(&page, &AppSettingsPageModel::launchAtLoginChanged);
    page.setLaunchAtLogin(true);
    EXPECT_FALSE(page.launchAtLogin());
    // The value stays off, yet the signal is sent once, so that a control which has already
    // flipped itself reads the value again. The spy was attached after the first read and counts
    // only this attempt.
    EXPECT_EQ(shown.count(), 1);
    // Clears the way for the folder to be created again.
    QFile::remove(folder);
}

TEST(AppSettingsPageRules, LanguageChoicesAndTheirStoredLocales) {
    // Every English locale listed gives "en", an empty one follows the system, and fr_FR, which
    // has no choice of its own, gives "zh". The way back is not exact: en_GB gives "en", which is
    // stored as en_US.
    const struct {
        QString stored;
        QString choice;
    } cases[] = {{"", "system"}, {"zh_CN", "zh"}, {"en", "en"}, {"en_US", "en"}, {"en_GB", "en"}, {"fr_FR", "zh"}};
    for (const auto &row : cases) {
        EXPECT_EQ(AppSettingsPageModel::languageChoiceOf(row.stored), row.choice) << row.stored.toStdString();
    }
    EXPECT_EQ(AppSettingsPageModel::localeTextOf("system"), "");
    EXPECT_EQ(AppSettingsPageModel::localeTextOf("zh"), "zh_CN");
    EXPECT_EQ(AppSettingsPageModel::localeTextOf("en"), "en_US");
}

TEST(AppSettingsPageRules, LegalLinksLeadToTheEnglishPagesOnlyInEnglish) {
    const QString site = AppSettingsPageModel::siteUrl();
    EXPECT_TRUE(site.startsWith("https://"));
    EXPECT_EQ(LegalLinks::url("service", "zh"), site + "/service/");
    EXPECT_EQ(LegalLinks::url("privacy", "zh"), site + "/privacy/");
    EXPECT_EQ(LegalLinks::url("service", "en"), site + "/en/service/");
    EXPECT_EQ(LegalLinks::url("privacy", "en"), site + "/en/privacy/");
    EXPECT_FALSE(AppSettingsPageModel::siteHost().isEmpty());
}

TEST(AppSettingsPageRules, TheSevenZipNoticeNamesTheRightsAndTheSiteOfTheInstalledPackage) {
    // Only the beginning and the end are compared, so the closing year is free to change.
    EXPECT_TRUE(AppSettingsPageModel::sevenZipCopyright().startsWith("Copyright (C) 1999-"));
    EXPECT_TRUE(AppSettingsPageModel::sevenZipCopyright().endsWith("Igor Pavlov"));
    EXPECT_TRUE(AppSettingsPageModel::sevenZipSite().startsWith("https://www.7-zip.org"));
}

} // namespace
