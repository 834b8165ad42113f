#include "TinyPsd.h"

#include <QtEndian>

namespace {
void put16(QByteArray& out, quint16 v)
{
    out.append(char(v >> 8)).append(char(v & 0xff));
}
void put32(QByteArray& out, quint32 v)
{
    put16(out, quint16(v >> 16));
    put16(out, quint16(v & 0xffff));
}
}  // namespace

QByteArray TinyRgbPsd(int width, int height, quint8 red, quint8 green, quint8 blue)
{
    QByteArray psd("8BPS");
    put16(psd, 1);                 // version: PSD
    psd.append(QByteArray(6, 0));  // reserved
    put16(psd, 3);                 // channels
    put32(psd, quint32(height));
    put32(psd, quint32(width));
    put16(psd, 8);  // depth
    put16(psd, 3);  // RGB
    put32(psd, 0);  // colour mode data
    put32(psd, 0);  // image resources
    put32(psd, 0);  // layer and mask information
    put16(psd, 0);  // raw composite, planar
    for (quint8 value : {red, green, blue})
        psd.append(QByteArray(width * height, char(value)));
    return psd;
}
