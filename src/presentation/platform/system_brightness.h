#pragma once

#include "platform/desktop_color_scheme.h"

#include <QObject>

namespace quillmarsh {

// Whether the desktop is dark, for the theme mode "system": the portal's colour-scheme
// preference when it states one, else the lightness of the application palette's window
// colour. changed() follows the portal's change signal and palette changes.
class SystemBrightness : public QObject {
    Q_OBJECT
public:
    explicit SystemBrightness(QObject *parent = nullptr);

    // The process-wide instance, made on first use.
    static SystemBrightness &instance();

    bool isDark() const { return dark_; }

Q_SIGNALS:
    void changed();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void reevaluate();
    static bool paletteIsDark();

    platform::DesktopColorScheme portal_;
    bool dark_ = false;
};

} // namespace quillmarsh
