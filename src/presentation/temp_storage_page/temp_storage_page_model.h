#pragma once

#include "presentation/temp_storage/temp_storage_service.h"
#include "presentation/view_models/rule_view_model.h"
#include "presentation/view_models/user_view_model.h"

#include <QColor>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>
#include <qcoro/qcoroqmltask.h>

namespace quillmarsh {

// The temporary storage page's state and rules over the TempStorageService: the working copy of
// the configuration and its syncs, the start and its refusals, the hotkey and its recorder, the
// active task's figures and scope, and the end with or without trashing the storage folder.
// The page shows the active-task view while showsActive is true.
class TempStoragePageModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QObject *ruleViewModel READ ruleViewModelObject WRITE setRuleViewModelObject NOTIFY changed)
    Q_PROPERTY(QObject *userViewModel READ userViewModelObject WRITE setUserViewModelObject NOTIFY changed)
    Q_PROPERTY(bool showsActive READ showsActive NOTIFY changed)
    Q_PROPERTY(QString taskName READ taskName WRITE setTaskName NOTIFY changed)
    Q_PROPERTY(bool fromDesktop READ fromDesktop WRITE setFromDesktop NOTIFY changed)
    Q_PROPERTY(bool fromDownloads READ fromDownloads WRITE setFromDownloads NOTIFY changed)
    Q_PROPERTY(QStringList customPaths READ customPaths NOTIFY changed)
    Q_PROPERTY(bool deleteFolder READ deleteFolder WRITE setDeleteFolder NOTIFY changed)
    Q_PROPERTY(bool isRecording READ isRecording WRITE setRecording NOTIFY changed)
    Q_PROPERTY(QString hotkeyText READ hotkeyText NOTIFY changed)
    Q_PROPERTY(bool hotkeyAvailable READ hotkeyAvailable NOTIFY changed)
    Q_PROPERTY(QString placeholder READ placeholder CONSTANT)
    Q_PROPERTY(QString activeFolderPath READ activeFolderPath NOTIFY changed)
    // One {"labelKey" or "label", "tooltip"} per watched folder.
    Q_PROPERTY(QVariantList watchScope READ watchScope NOTIFY changed)
    Q_PROPERTY(int watchDirCount READ watchDirCount NOTIFY changed)
    Q_PROPERTY(qint64 fileCount READ fileCount NOTIFY changed)
    Q_PROPERTY(QString sizeText READ sizeText NOTIFY changed)
    // The orange of the end dialog's warning glyph, the pages' one orange.
    Q_PROPERTY(QColor warningColor READ warningColor CONSTANT)
public:
    explicit TempStoragePageModel(QObject *parent = nullptr);

    bool showsActive() const { return showsActive_; }
    const QString &taskName() const { return taskName_; }
    void setTaskName(const QString &name);
    bool fromDesktop() const { return fromDesktop_; }
    void setFromDesktop(bool on);
    bool fromDownloads() const { return fromDownloads_; }
    void setFromDownloads(bool on);
    const QStringList &customPaths() const { return customPaths_; }
    bool deleteFolder() const { return deleteFolder_; }
    void setDeleteFolder(bool on);
    bool isRecording() const { return isRecording_; }
    void setRecording(bool on);
    QString hotkeyText() const;
    bool hotkeyAvailable() const;
    static QString placeholder();
    QString activeFolderPath() const;
    QVariantList watchScope() const;
    int watchDirCount() const;
    qint64 fileCount() const { return fileCount_; }
    QString sizeText() const;
    static QColor warningColor();

    // The folder a start makes for the typed name (today's date when empty).
    Q_INVOKABLE static QString folderNameFor(const QString &label, const QString &typedName);
    // A visit of the page: the first restores the service's state and copies its configuration
    // into the page, choosing its view; a later one shows the service's configuration
    // again (a name typed but never synced is dropped) and counts the storage folder anew.
    Q_INVOKABLE QCoro::QmlTask startVisit();
    // Hands the working copy to the service without waiting.
    Q_INVOKABLE void sync();
    Q_INVOKABLE void resetName();
    // Appends a folder not yet listed and syncs; false when it is listed already.
    Q_INVOKABLE bool addFolder(const QString &path);
    Q_INVOKABLE void removeFolder(int index);
    // Answers "" once started, else the key of the refusal's text.
    Q_INVOKABLE QCoro::QmlTask start(const QString &label);
    Q_INVOKABLE QCoro::QmlTask deleteHotkey();
    // A key press in the recorder: true when it is taken (it has a modifier).
    Q_INVOKABLE bool recordKey(int qtKey, quint32 nativeScanCode, int qtModifiers);
    // Counts the storage folder's files off the event loop; fileCount and sizeText follow.
    Q_INVOKABLE void refreshFigures();
    Q_INVOKABLE qint64 storageFileCount() const;
    // Ends the task, then trashes the folder when deleteFolder is set; answers "" or the key
    // of the failure's text.
    Q_INVOKABLE QCoro::QmlTask endTask(const QString &label);
    Q_INVOKABLE void openFolder() const;

    QCoro::Task<void> restoreFromService();
    QCoro::Task<void> visit();
    QCoro::Task<QString> startTask(QString label);
    QCoro::Task<QString> endStorage(QString label);

Q_SIGNALS:
    void changed();

private:
    QObject *ruleViewModelObject() const { return rules_; }
    void setRuleViewModelObject(QObject *model);
    QObject *userViewModelObject() const { return user_; }
    void setUserViewModelObject(QObject *model);
    void followService();
    void readService();
    QString trimmedName() const;
    bool watchesNothing() const;
    QCoro::Task<void> unregistering();

    QPointer<RuleViewModel> rules_;
    QPointer<UserViewModel> user_;
    bool showsActive_ = false;
    bool restored_ = false;
    QString taskName_;
    bool fromDesktop_ = true;
    bool fromDownloads_ = true;
    QStringList customPaths_;
    bool deleteFolder_ = false;
    bool isRecording_ = false;
    std::optional<TempStorageHotKey> hotKey_;
    qint64 fileCount_ = 0;
    qint64 totalSize_ = 0;
    quint64 figuresRequest_ = 0;
};

} // namespace quillmarsh
