/*
 * Translates between a comma-separated keyword value and the chips of a panel. A value given from
 * outside is parsed into the mark and the keywords; adding or removing a chip goes the other way,
 * rebuilding the text and reporting it. The mark is remembered separately, so edits to the chips
 * do not lose it.
 */
#include "presentation/condition_editor/content_keyword_panel_state.h"

#include <QRegularExpression>

namespace quillmarsh {

namespace {

const QString kAllMark = QStringLiteral("[ALL]");

QStringList trimmedPieces(const QStringList &pieces) {
    QStringList kept;
    for (const QString &piece : pieces) {
        if (!piece.trimmed().isEmpty()) {
            kept.append(piece.trimmed());
        }
    }
    return kept;
}

} // namespace

ContentKeywordPanelState::ContentKeywordPanelState(QObject *parent) : QObject(parent) {}

void ContentKeywordPanelState::setValue(const QString &value) {
    if (value_.give(value)) {
        parseKeywords();
    }
}

void ContentKeywordPanelState::parseKeywords() {
    const QString &value = value_.text();
    allRequired_ = value.startsWith(kAllMark);
    const QString list = allRequired_ ? value.mid(kAllMark.size()) : value;
    keywords_ = trimmedPieces(list.split(u','));
    Q_EMIT keywordsChanged();
    // canAdd depends on the number of keywords but is notified through inputChanged, so both
    // signals are needed.
    Q_EMIT inputChanged();
}

void ContentKeywordPanelState::setInputText(const QString &text) {
    if (text == inputText_) {
        return;
    }
    inputText_ = text;
    Q_EMIT inputChanged();
}

bool ContentKeywordPanelState::canAdd() const {
    return !inputText_.trimmed().isEmpty() && !isFull();
}

void ContentKeywordPanelState::addKeyword() {
    static const QRegularExpression separators(QStringLiteral("[,\\s]+"));
    const QStringList pieces = trimmedPieces(inputText_.split(separators));
    if (pieces.isEmpty()) {
        return;
    }
    // The earliest keywords win: four held and three typed leave five, with the last two typed
    // ones dropped.
    keywords_ = (keywords_ + pieces).mid(0, kMaxKeywords);
    updateValue();
    setInputText(QString());
}

void ContentKeywordPanelState::removeKeyword(int index) {
    if (index < 0 || index >= keywords_.size()) {
        return;
    }
    keywords_.removeAt(index);
    updateValue();
}

// The reported value is the panel's own: handed back, it is not read again.
void ContentKeywordPanelState::updateValue() {
    // An empty list is written without the mark, but allRequired_ stays set, so the next keyword
    // added brings the mark back.
    const bool marked = allRequired_ && !keywords_.isEmpty();
    value_.keep((marked ? kAllMark : QString()) + keywords_.join(u','));
    Q_EMIT keywordsChanged();
    Q_EMIT inputChanged();
    Q_EMIT valueReported(value_.text());
}

} // namespace quillmarsh
