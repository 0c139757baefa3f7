#pragma once

#include "presentation/editor_parts/drawer_width.h"
#include "data/models/rule.h"
#include "l10n/app_localizations.h"

#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

#include <optional>

namespace quillmarsh {

class UserViewModel;

// What the condition and action template wizards share: the drawer's width, the name and
// description texts, the save button's rule, and the save itself, which builds the record and
// hands it to the page (saveRequested) without storing it. The record edited is a copy of the
// template given, so a failed store leaves the list's own record alone.
class TemplateWizardDrawerState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("the condition or action template wizard")
    Q_PROPERTY(double drawerWidth READ drawerWidth NOTIFY changed)
    Q_PROPERTY(QString nameText READ nameText WRITE setNameText NOTIFY changed)
    Q_PROPERTY(QString descriptionText READ descriptionText WRITE setDescriptionText NOTIFY changed)
    Q_PROPERTY(bool isEdit READ isEdit NOTIFY changed)
    Q_PROPERTY(bool bottomBarVisible READ bottomBarVisible NOTIFY changed)
    Q_PROPERTY(bool canSave READ canSave NOTIFY changed)
    Q_PROPERTY(QString saveTooltipKey READ saveTooltipKey NOTIFY changed)
    Q_PROPERTY(QObject *userViewModel READ userViewModelObject WRITE setUserViewModelObject NOTIFY changed)
public:
    static constexpr double kMinimumWidth = 520;

    ~TemplateWizardDrawerState() override;

    double drawerWidth() const { return width_.value(); }
    const QString &nameText() const { return nameText_; }
    void setNameText(const QString &text);
    const QString &descriptionText() const { return descriptionText_; }
    void setDescriptionText(const QString &text);
    bool isEdit() const { return given_.has_value(); }
    bool bottomBarVisible() const { return !overlayOpen_; }
    // A name of any length, blanks included, and at least one condition or action.
    bool canSave() const;
    QString saveTooltipKey() const;

    // Loads the template (none: a new one) into the texts and the editor.
    void open(const std::optional<Rule> &templateRecord);
    // The template of that uuid in the library list (a TemplateLibraryViewState); "" for a new one.
    Q_INVOKABLE void openListed(QObject *library, const QString &uuid);
    // The first layout: the available width times the wizard's share, at least 520.
    Q_INVOKABLE void layoutWidth(double available);
    // A drag of the left-edge handle by dx: dragging left widens; kept within 520 and available.
    Q_INVOKABLE void dragHandle(double dx, double available);

    // Builds the record, reports what it lacks (incomplete), then hands it over (saveRequested).
    Q_INVOKABLE void save();
    // The record of the last save.
    const Rule &record() const { return record_; }
    QStringList warnings() const { return warnings_; }

    void setUserViewModel(UserViewModel *model);
    // The signed-in user's id, "guest" when nobody is signed in.
    QString owner() const;

Q_SIGNALS:
    void changed();
    // The save's findings: the notice's title, its lead-in line and the findings, one line each.
    void incomplete(const QString &title, const QString &intro, const QStringList &findings);
    void saveRequested();

protected:
    explicit TemplateWizardDrawerState(double widthShare, QObject *parent = nullptr);

    QString t(const QString &key, const TextArguments &arguments = {}) const;
    void setOverlayOpen(bool open);
    // The wizard's own part of loading, saving and judging.
    virtual RuleKind kind() const = 0;
    virtual void load(const std::optional<Rule> &templateRecord) = 0;
    virtual bool hasContent() const = 0;
    virtual QString contentRequiredKey() const = 0;
    virtual void writeContent(Rule &record) const = 0;
    // The findings about the content of the built record, after the name's.
    virtual QStringList contentWarnings(const Rule &record) const = 0;
    // The user whose file type groups, templates and folders the editor offers.
    virtual void handOwnerToEditor(const QString &userId) = 0;

private:
    QObject *userViewModelObject() const;
    void setUserViewModelObject(QObject *model);

    DrawerWidth width_;
    QString nameText_;
    QString descriptionText_;
    bool overlayOpen_ = false;
    std::optional<Rule> given_;
    Rule record_;
    QStringList warnings_;
    QPointer<UserViewModel> user_;
    QMetaObject::Connection userFollow_;
};

} // namespace quillmarsh
