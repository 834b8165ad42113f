#include "shell/HandCursor.h"

#include "platform/AppError.h"

#include <QFile>
#include <QImageReader>
#include <QPixmap>
#include <QtEndian>

QCursor LoadCursorFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw AppError(ErrorNumber::FileNotFound,
                       QStringLiteral("The pointer file %1 could not be read.").arg(path));
    const QByteArray bytes = file.readAll();
    // Header: reserved 0, type (1 icon, 2 cursor), count; the first directory entry follows and,
    // in a cursor, holds the hot spot where an icon holds planes and bit count.
    if (bytes.size() < 6 + 16 || qFromLittleEndian<quint16>(bytes.constData()) != 0)
        throw AppError(ErrorNumber::Generic,
                       QStringLiteral("The pointer file %1 is not a cursor file.").arg(path));
    const quint16 type = qFromLittleEndian<quint16>(bytes.constData() + 2);
    int hotX = -1, hotY = -1;
    if (type == 2) {
        hotX = qFromLittleEndian<quint16>(bytes.constData() + 6 + 4);
        hotY = qFromLittleEndian<quint16>(bytes.constData() + 6 + 6);
    }
    // Qt's icon reader takes cursor files once they call themselves icons.
    QByteArray asIcon = bytes;
    asIcon[2] = 1;
    asIcon[3] = 0;
    QImage image = QImage::fromData(asIcon, "ICO");
    if (image.isNull())
        throw AppError(ErrorNumber::Generic,
                       QStringLiteral("The pointer file %1 holds no picture that can be shown.").arg(path));
    return QCursor(QPixmap::fromImage(image), hotX, hotY);
}
