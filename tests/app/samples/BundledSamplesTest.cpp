// The example documents that the build places in the Samples folder beside the program: the
// promised kinds, small together, and each one converted by the program's own converter.
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtEndian>
#include <gtest/gtest.h>

namespace {
struct Expected {
    const char* name;
    // channels counts every channel in the file header, so it can exceed the number the mode
    // implies, as it does for the transparent logo.
    int mode;  // 1 grayscale, 3 RGB, 4 CMYK
    int depth;
    int channels;
    int ppi;
    bool layered;
};

const Expected Samples[] = {
    {"poster-rgb-layers.psd", 3, 8, 3, 150, true},
    {"print-page-cmyk-300dpi.psd", 4, 8, 4, 300, false},
    {"photo-rgb-16bit.psd", 3, 16, 3, 240, false},
    {"scan-grayscale.psd", 1, 8, 1, 200, false},
    {"logo-transparent.psd", 3, 8, 4, 72, true},  // colour plus the merged transparency
};

quint16 U16(const QByteArray& data, qsizetype at)
{
    // The document's numbers are big-endian, so U16 and U32 turn them into host order at the given
    // byte offset.
    return qFromBigEndian<quint16>(data.constData() + at);
}
quint32 U32(const QByteArray& data, qsizetype at)
{
    return qFromBigEndian<quint32>(data.constData() + at);
}

// Walks the image resources; returns the data of resource `id`, or empty.
QByteArray Resource(const QByteArray& doc, quint16 id)
{
    const qsizetype colourData = 26;
    // The header is 26 bytes long and each section begins with its 4-byte length: with empty
    // colour data the resources start at 30, and end is the first byte after their section.
    const qsizetype start = colourData + 4 + U32(doc, colourData);
    const qsizetype end = start + 4 + U32(doc, start);
    // Each resource holds a 4-byte signature, a 2-byte id, a length-prefixed name, a 4-byte size
    // and its data, so 12 bytes is the smallest one possible.
    for (qsizetype at = start + 4; at + 12 <= end;) {
        const quint16 rid = U16(doc, at + 4);
        const int nameLength = static_cast<unsigned char>(doc[at + 6]);
        // The length byte and the name together are padded to an even size: a 3-letter name takes
        // (3 + 2) & ~1 = 4 bytes, and a 4-letter one takes 6.
        const qsizetype sizeAt = at + 6 + ((nameLength + 2) & ~1);
        const quint32 size = U32(doc, sizeAt);
        if (rid == id)
            return doc.mid(sizeAt + 4, size);
        // The data is padded to an even size too: 5 bytes of data move the walk on by 6.
        at = sizeAt + 4 + ((size + 1) & ~1u);
    }
    return {};
}

TEST(BundledSamples, AreTheKindsPromisedAndSmallTogether)
{
    // The folder comes from a macro that the build defines as the program's output folder.
    const QString folder = QStringLiteral(VELLORAN_BIN_DIR "/Samples/");
    qint64 total = 0;
    for (const Expected& e : Samples) {
        SCOPED_TRACE(e.name);
        QFile file(folder + e.name);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QByteArray doc = file.readAll();
        total += doc.size();
        ASSERT_TRUE(doc.startsWith("8BPS"));
        EXPECT_EQ(U16(doc, 12), e.channels);
        EXPECT_EQ(U16(doc, 22), e.depth);
        EXPECT_EQ(U16(doc, 24), e.mode);
        const QByteArray resolution = Resource(doc, 0x03ED);
        ASSERT_EQ(resolution.size(), 16);
        // The first four bytes are a fixed-point number whose upper 16 bits hold the whole part of
        // the resolution.
        EXPECT_EQ(U32(resolution, 0) >> 16, static_cast<quint32>(e.ppi));
        const QByteArray version = Resource(doc, 0x0421);
        ASSERT_GE(version.size(), 5);
        EXPECT_EQ(version[4], 1) << "the composite is real, not a placeholder";
        const qsizetype colourData = 26;
        const qsizetype resourcesAt = colourData + 4 + U32(doc, colourData);
        // The walk from Resource, taken one section further, lands on the length of the layer
        // section.
        const qsizetype layersAt = resourcesAt + 4 + U32(doc, resourcesAt);
        EXPECT_EQ(U32(doc, layersAt) > 4, e.layered);
    }
    EXPECT_LT(total, 2 * 1024 * 1024);
    const QStringList present = QDir(folder).entryList(QDir::Files | QDir::Hidden);
    // Hidden files are counted too, so nothing but the listed samples may be placed there.
    EXPECT_EQ(present.size(), static_cast<int>(std::size(Samples))) << present.join(' ').toStdString();
}

TEST(BundledSamples, EachConvertsToAPdf)
{
    QTemporaryDir out;
    for (const Expected& e : Samples) {
        SCOPED_TRACE(e.name);
        const QString pdf = out.filePath(QString(e.name) + ".pdf");
        QProcess converter;
        converter.start(QStringLiteral(VELLORAN_BIN_DIR "/psdconvert"),
                        {"-out", "pdf", "-o", pdf, QStringLiteral(VELLORAN_BIN_DIR "/Samples/") + e.name});
        // A converter that runs longer than 60 seconds stops the test here rather than moving on
        // to the next sample.
        ASSERT_TRUE(converter.waitForFinished(60000));
        EXPECT_EQ(converter.exitCode(), 0) << converter.readAllStandardError().toStdString();
        QFile result(pdf);
        ASSERT_TRUE(result.open(QIODevice::ReadOnly));
        // Only the PDF signature at the start of the output is checked, not the pages.
        EXPECT_TRUE(result.read(5) == "%PDF-");
    }
}
}  // namespace
