#pragma once

#include "presentation/editor_parts/drawer_width.h"
#include "presentation/file_type_group_editor/folder_extension_scan.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <qcoro/qcorotask.h>

namespace quillmarsh {

// The file type group editor: a name and extensions, typed, taken from dropped files, or picked
// from the counted extensions of dropped folders. It stores nothing: save hands the name,
// extensions and the edited group's index (-1: a new group) to the page.
class FileTypeGroupDrawerState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(int groupIndex READ groupIndex NOTIFY changed)
    Q_PROPERTY(QString name READ name WRITE setName NOTIFY changed)
    Q_PROPERTY(QString extInput READ extInput WRITE setExtInput NOTIFY changed)
    Q_PROPERTY(QStringList extensions READ extensions NOTIFY changed)
    Q_PROPERTY(int parsedInputCount READ parsedInputCount NOTIFY changed)
    Q_PROPERTY(bool isDragOver READ isDragOver WRITE setDragOver NOTIFY changed)
    Q_PROPERTY(bool isScanning READ isScanning NOTIFY changed)
    Q_PROPERTY(bool canSave READ canSave NOTIFY changed)
    // "" (can save), "ftgNameRequired" or "ftgExtRequired": the save button's tooltip key.
    Q_PROPERTY(QString saveBlocker READ saveBlocker NOTIFY changed)
    Q_PROPERTY(bool isPickerOpen READ isPickerOpen NOTIFY pickerChanged)
    // The picker's rows, {"extension", "count", "ticked"}, highest count first.
    Q_PROPERTY(QVariantList pickerRows READ pickerRows NOTIFY pickerChanged)
    Q_PROPERTY(int pickerTickedCount READ pickerTickedCount NOTIFY pickerChanged)
    Q_PROPERTY(double drawerWidth READ drawerWidth NOTIFY widthChanged)
public:
    static constexpr double kMinimumWidth = 520;
    static constexpr double kShareOfPage = 0.6;

    explicit FileTypeGroupDrawerState(QObject *parent = nullptr);

    // Fills the editor from a group (index -1 and empty values: a new group).
    Q_INVOKABLE void start(const QString &name, const QStringList &extensions, int index);

    int groupIndex() const { return index_; }
    QString name() const { return name_; }
    void setName(const QString &name);
    QString extInput() const { return extInput_; }
    void setExtInput(const QString &input);
    QStringList extensions() const { return extensions_; }
    int parsedInputCount() const;
    bool isDragOver() const { return isDragOver_; }
    void setDragOver(bool over);
    bool isScanning() const { return isScanning_; }
    bool canSave() const { return saveBlocker().isEmpty(); }
    QString saveBlocker() const;
    bool isPickerOpen() const { return pickerOpen_; }
    QVariantList pickerRows() const;
    int pickerTickedCount() const { return static_cast<int>(pickerSelection_.size()); }
    // The ticked extensions in the order they were ticked.
    const QStringList &pickerSelection() const { return pickerSelection_; }

    // Adds the typed extensions not yet listed, then clears the input.
    Q_INVOKABLE void commitInput();
    Q_INVOKABLE void removeExt(const QString &extension);
    // Files give their extensions; folders are scanned and their extensions offered in the
    // picker (with the files' extensions added first on its add).
    Q_INVOKABLE void handleDroppedUrls(const QList<QUrl> &urls);
    QCoro::Task<void> handleDroppedPaths(QStringList paths);
    Q_INVOKABLE void setPickerTicked(const QString &extension, bool ticked);
    // Select All when some row is unticked, else Deselect All.
    Q_INVOKABLE void togglePickerAll();
    Q_INVOKABLE void confirmPicker();
    Q_INVOKABLE void cancelPicker();
    Q_INVOKABLE void save();

    // 60 % of the available width at the first layout, never below 520; afterwards only the
    // handle on the left edge changes it: a drag by dx (leftwards negative) widens it by -dx,
    // within 520 and the available width.
    double drawerWidth() const { return width_.value(); }
    Q_INVOKABLE void layoutWidth(double available);
    Q_INVOKABLE void dragHandle(double dx, double available);

Q_SIGNALS:
    void changed();
    void pickerChanged();
    void saveRequested(const QString &name, const QStringList &extensions, int index);
    void closeRequested();
    void widthChanged();

private:
    void appendExts(const QStringList &candidates);
    void closePicker();

    int index_ = -1;
    QString name_;
    QString extInput_;
    QStringList extensions_;
    bool isDragOver_ = false;
    bool isScanning_ = false;
    bool pickerOpen_ = false;
    QList<folder_extension_scan::ExtensionCount> pickerCounts_;
    QStringList pickerSelection_;
    QStringList pickerFileExts_;
    DrawerWidth width_{kShareOfPage, kMinimumWidth, kMinimumWidth};
};

} // namespace quillmarsh
