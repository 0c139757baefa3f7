#include "presentation/condition_editor/size_input_panel_state.h"

#include <QRegularExpression>
#include <QVariantMap>

#include <limits>

namespace quillmarsh {

namespace {

const QString kKb = QStringLiteral("KB");
const QString kMb = QStringLiteral("MB");
const QString kGb = QStringLiteral("GB");

struct SizeReading {
    qint64 number = 0;
    QString unit;
};

qint64 wholeNumber(const QString &text) {
    bool ok = false;
    const qint64 number = text.trimmed().toLongLong(&ok);
    return ok ? number : 0;
}

// A value without a chip's unit (bytes, terabytes or none) shows in the largest of GB, MB and
// KB that holds it whole, else in KB rounded; nothing at all shows as 0 MB.
SizeReading inChipUnits(qint64 bytes) {
    if (bytes == 0) {
        return {0, kMb};
    }
    const QList<std::pair<QString, qint64>> units{{kGb, qint64(1) << 30}, {kMb, qint64(1) << 20}, {kKb, qint64(1) << 10}};
    for (const auto &[unit, size] : units) {
        if (bytes % size == 0) {
            return {bytes / size, unit};
        }
    }
    return {(bytes + 512) / 1024, kKb};
}

SizeReading readSize(const QString &value) {
    static const QRegularExpression pattern(QStringLiteral("^(\\d+)\\s*(b|kb|mb|gb|tb)?$"),
                                            QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch match = pattern.match(value);
    if (!match.hasMatch()) {
        return {wholeNumber(value), kMb};
    }
    const qint64 number = wholeNumber(match.captured(1));
    const QString unit = match.captured(2).toUpper();
    if (unit == kKb || unit == kMb || unit == kGb) {
        return {number, unit};
    }
    const qint64 terabyte = qint64(1) << 40;
    if (unit == QStringLiteral("TB") && number <= std::numeric_limits<qint64>::max() / terabyte) {
        return inChipUnits(number * terabyte);
    }
    return inChipUnits(number);
}

} // namespace

SizeInputPanelState::SizeInputPanelState(QObject *parent) : QObject(parent) {}

void SizeInputPanelState::setValue(const QString &value) {
    if (value_.give(value)) {
        parseValue();
    }
}

void SizeInputPanelState::setPresets(const QVariantList &presets) {
    presets_ = presets;
    Q_EMIT presetsChanged();
}

void SizeInputPanelState::parseValue() {
    const SizeReading reading = value_.text().isEmpty() ? SizeReading{0, kMb} : readSize(value_.text());
    numberText_ = QString::number(reading.number);
    unit_ = reading.unit;
    Q_EMIT displayChanged();
}

void SizeInputPanelState::editNumber(const QString &text) {
    numberText_ = text;
    report(QString::number(wholeNumber(text)) + unit_);
}

void SizeInputPanelState::pickUnit(const QString &unit) {
    unit_ = unit;
    report(QString::number(wholeNumber(numberText_)) + unit_);
}

void SizeInputPanelState::pickPreset(int index) {
    if (index < 0 || index >= presets_.size()) {
        return;
    }
    value_.keep(presets_.at(index).toMap().value(QStringLiteral("value")).toString());
    parseValue();
    Q_EMIT valueReported(value_.text());
    Q_EMIT commitRequested();
}

// A typed value is the panel's own: handed back, it is not read again, so the box keeps what
// was typed and the unit stays.
void SizeInputPanelState::report(const QString &value) {
    value_.keep(value);
    Q_EMIT displayChanged();
    Q_EMIT valueReported(value);
}

} // namespace quillmarsh
