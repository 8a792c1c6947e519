#include "app/appidentity.h"

QIcon applicationIcon()
{
    QIcon icon;
    icon.addFile(QStringLiteral(":/icons/kestrova-48.png"), QSize(48, 48));
    icon.addFile(QStringLiteral(":/icons/kestrova-256.png"), QSize(256, 256));
    return icon;
}
