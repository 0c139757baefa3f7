#pragma once

#include "presentation/editor_parts/panel_value.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

namespace quillmarsh {

// The value panel of a content keyword condition: up to five keywords as chips and an input
// box that takes several at once. A value read with the "[ALL]" mark (every keyword must
// occur) is written back with it.
class ContentKeywordPanelState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString value READ value WRITE setValue NOTIFY keywordsChanged)
    Q_PROPERTY(QStringList keywords READ keywords NOTIFY keywordsChanged)
    Q_PROPERTY(QString inputText READ inputText WRITE setInputText NOTIFY inputChanged)
    Q_PROPERTY(bool canAdd READ canAdd NOTIFY inputChanged)
    Q_PROPERTY(bool isFull READ isFull NOTIFY keywordsChanged)
public:
    static constexpr int kMaxKeywords = 5;

    explicit ContentKeywordPanelState(QObject *parent = nullptr);

    const QString &value() const { return value_.text(); }
    // Read again only when the value differs from the one given before.
    void setValue(const QString &value);
    const QStringList &keywords() const { return keywords_; }
    const QString &inputText() const { return inputText_; }
    void setInputText(const QString &text);
    bool canAdd() const;
    bool isFull() const { return keywords_.size() >= kMaxKeywords; }

    // Enter in the input box or the Add button.
    Q_INVOKABLE void addKeyword();
    Q_INVOKABLE void removeKeyword(int index);

Q_SIGNALS:
    void keywordsChanged();
    void inputChanged();
    void valueReported(const QString &value);

private:
    void parseKeywords();
    void updateValue();

    PanelValue value_;
    bool allRequired_ = false;
    QStringList keywords_;
    QString inputText_;
};

} // namespace quillmarsh
