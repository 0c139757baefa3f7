#pragma once

#include "presentation/editor_parts/drawer_width.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

namespace quillmarsh {

// The protection rule wizard's fields: block or allow, a folder or file extensions (chips kept
// joined with ", " in the target), a description and the enable flag. It stores nothing: save
// hands the result map ("target", "nature", "type", "desc", "isEnabled") to the page.
class WatchdogWizardDrawerState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool hasRule READ hasRule NOTIFY changed)
    Q_PROPERTY(bool isWhitelist READ isWhitelist WRITE setWhitelist NOTIFY changed)
    Q_PROPERTY(bool isDir READ isDir WRITE setDir NOTIFY changed)
    Q_PROPERTY(QString target READ target WRITE setTarget NOTIFY changed)
    Q_PROPERTY(QString description READ description WRITE setDescription NOTIFY changed)
    Q_PROPERTY(QString extInput READ extInput WRITE setExtInput NOTIFY changed)
    Q_PROPERTY(QStringList extensions READ extensions NOTIFY changed)
    Q_PROPERTY(bool isEnabled READ isEnabled WRITE setEnabled NOTIFY changed)
    Q_PROPERTY(bool isDragOver READ isDragOver WRITE setDragOver NOTIFY changed)
    Q_PROPERTY(bool canSave READ canSave NOTIFY changed)
    Q_PROPERTY(int parsedInputCount READ parsedInputCount NOTIFY changed)
    Q_PROPERTY(double drawerWidth READ drawerWidth NOTIFY changed)
public:
    static constexpr double kMinimumWidth = 450;
    static constexpr double kShareOfPage = 0.5;

    explicit WatchdogWizardDrawerState(QObject *parent = nullptr);

    // Fills the fields from a rule's values (the map of WatchdogViewState::wizardValues); an
    // empty map starts a new rule.
    Q_INVOKABLE void start(const QVariantMap &values);

    bool hasRule() const { return hasRule_; }
    bool isWhitelist() const { return isWhitelist_; }
    void setWhitelist(bool whitelist);
    bool isDir() const { return isDir_; }
    // Choosing the other dimension empties the target and the extensions.
    void setDir(bool dir);
    QString target() const { return target_; }
    void setTarget(const QString &target);
    QString description() const { return description_; }
    void setDescription(const QString &description);
    QString extInput() const { return extInput_; }
    void setExtInput(const QString &input);
    QStringList extensions() const { return extensions_; }
    bool isEnabled() const { return isEnabled_; }
    void setEnabled(bool enabled);
    bool isDragOver() const { return isDragOver_; }
    void setDragOver(bool over);
    bool canSave() const { return !target_.trimmed().isEmpty(); }
    int parsedInputCount() const;

    // The extension ("." to the end, lower-cased) of each path's last part, without repeats.
    static QStringList extensionsOfPaths(const QStringList &paths);

    Q_INVOKABLE void commitInput();
    Q_INVOKABLE void handleDroppedUrls(const QList<QUrl> &urls);
    void handleDroppedPaths(const QStringList &paths);
    Q_INVOKABLE void removeExt(const QString &extension);
    Q_INVOKABLE void pickDirectory();
    // The folder the picker answered; an empty path (cancelled) changes nothing.
    Q_INVOKABLE void directoryPicked(const QString &path);
    Q_INVOKABLE QVariantMap resultMap() const;
    // Hands the result to the page, then asks it to close the drawer.
    Q_INVOKABLE void save();

    // Half of the available width at the first layout, never below 450; fixed from then on.
    double drawerWidth() const { return width_.value(); }
    Q_INVOKABLE void layoutWidth(double available);

Q_SIGNALS:
    void changed();
    void pickFolderRequested();
    void saveRequested(const QVariantMap &result);
    void closeRequested();

private:
    // Appends the extensions not yet listed; answers whether any was.
    bool appendNew(const QStringList &candidates);
    void syncTarget();

    bool hasRule_ = false;
    bool isWhitelist_ = false;
    bool isDir_ = true;
    QString target_;
    QString description_;
    QString extInput_;
    QStringList extensions_;
    bool isEnabled_ = true;
    bool isDragOver_ = false;
    DrawerWidth width_{kShareOfPage, kMinimumWidth, 480};
};

} // namespace quillmarsh
