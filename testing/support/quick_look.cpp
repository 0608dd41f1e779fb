/*
 * Runs three checks over one part of a window and joins their lines into a single list, empty when
 * none of them finds a fault.
 */
#include "support/quick_look.h"

#include "support/quick_heard.h"
#include "support/quick_ring.h"
#include "support/quick_showing.h"

namespace pelko::testing::quick {

QStringList lookFaults(QQuickWindow &window, QQuickItem &part, const std::function<void()> &arrive) {
    QStringList out;
    for (const QString &line : unheardTexts(part)) out.append(QStringLiteral("unheard: ") + line);
    for (const QString &line : falselyShown(window, &part)) out.append(QStringLiteral("falsely shown: ") + line);
    // Comes last because it moves the keyboard focus; the two checks above only read the window.
    for (const QString &line : faintRings(window, part, arrive)) out.append(QStringLiteral("faint ring: ") + line);
    return out;
}

}  // namespace pelko::testing::quick
