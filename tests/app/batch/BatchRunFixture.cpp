#include "BatchRunFixture.h"

#include "conversion/ConversionTestSeams.h"
#include "conversion/Provisioning.h"
#include "input/FileListView.h"
#include "support/TinyPsd.h"

#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QProcess>
#include <QRadioButton>
#include <QStandardPaths>
#include <QTest>

void BatchRunFixture::SetUp()
{
    ResetSettingsStore();
    // The converter is written into the temporary folder; each test gets its own.
    savedTmpdir = qgetenv("TMPDIR");
    qputenv("TMPDIR", temporaryRoot.path().toLocal8Bit());
    use = std::make_unique<ScopedPlatform>(desktop);
    form = std::make_unique<Form1>();
    form->show();
    SetCommandObserverForTests([this](const ConverterCommand& c) { commands.push_back(c); });
}

void BatchRunFixture::TearDown()
{
    SetCommandObserverForTests(nullptr);
    SetConverterBytesForTests(std::nullopt);
    form.reset();
    use.reset();
    if (savedTmpdir.isNull())
        qunsetenv("TMPDIR");
    else
        qputenv("TMPDIR", savedTmpdir);
}

QString BatchRunFixture::document(const QString& relative)
{
    return tree.file(relative, TinyRgbPsd(4, 3, 200, 40, 10));
}

void BatchRunFixture::list(const QStringList& paths)
{
    for (const QString& p : paths)
        form->ListView1()->add(p);
}

void BatchRunFixture::besideInputs()
{
    QTest::mouseClick(form->Option2(), Qt::LeftButton);
}

void BatchRunFixture::intoFolder(const QString& folderText)
{
    QTest::mouseClick(form->Option1(), Qt::LeftButton);
    form->Text1()->setText(folderText);
}

void BatchRunFixture::pressStart()
{
    QTest::mouseClick(form->PushButton2(), Qt::LeftButton);
}

QString BatchRunFixture::converterPath() const
{
    return ConverterPathIn(ConverterFolder());
}

QByteArray BatchRunFixture::slowConverter(double seconds) const
{
    return QStringLiteral("#!/bin/sh\nsleep %1\nexec '%2' \"$@\"\n")
        .arg(seconds)
        .arg(QStringLiteral(VELLORAN_BIN_DIR "/psdconvert"))
        .toUtf8();
}

bool IsValidPdf(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray bytes = file.readAll();
    if (!bytes.startsWith("%PDF-") || !bytes.trimmed().endsWith("%%EOF"))
        return false;
    const QString qpdf = QStandardPaths::findExecutable("qpdf");
    if (qpdf.isEmpty())
        return true;
    QProcess check;
    check.setProcessChannelMode(QProcess::MergedChannels);
    check.start(qpdf, {"--check", path});
    return check.waitForFinished(30000) && check.exitStatus() == QProcess::NormalExit && check.exitCode() == 0;
}
