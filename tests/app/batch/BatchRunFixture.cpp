/*
 * Sets up and tears down each batch run test and gives the tests their shared steps. SetUp points
 * TMPDIR at a private temporary folder before it builds the AppContext, so the converter written
 * during a run lands there, and it records each converterStarting command in `commands`. TearDown
 * destroys the AppContext before it puts TMPDIR back. The helpers set the output choice and press
 * Start the way the window would. IsValidPdf checks a result by its header and trailer, and also
 * by qpdf --check when qpdf is on the PATH.
 */
#include "BatchRunFixture.h"

#include "conversion/Provisioning.h"
#include "support/TinyPsd.h"

#include <QFile>
#include <QProcess>
#include <QStandardPaths>

void BatchRunFixture::SetUp()
{
    ResetSettingsStore();
    // The converter is written into the temporary folder; each test gets its own.
    savedTmpdir = qgetenv("TMPDIR");
    // Set before the AppContext is built, so the whole program sees the private folder from the
    // start.
    qputenv("TMPDIR", temporaryRoot.path().toLocal8Bit());
    app = std::make_unique<AppContext>(desktop, AppContext::Options{.converters = &converters});
    QObject::connect(&app->conversion(), &BatchConversion::converterStarting,
                     [this](const ConverterCommand& c) { commands.push_back(c); });
}

void BatchRunFixture::TearDown()
{
    // Destroyed while TMPDIR still names the private folder.
    app.reset();
    // qgetenv gives a null array when TMPDIR was unset, so it is unset again rather than left set
    // to an empty value.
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
    entries().appendAll(paths);
}

void BatchRunFixture::besideInputs()
{
    app->outputOptions().setChoice(false, true);
}

void BatchRunFixture::intoFolder(const QString& folderText)
{
    app->outputOptions().setChoice(true, false);
    app->outputOptions().setFolderText(folderText);
}

void BatchRunFixture::pressStart()
{
    app->conversion().start(nullptr);
}

QString BatchRunFixture::converterPath() const
{
    return ConverterPathIn(ConverterFolder());
}

QByteArray BatchRunFixture::slowConverter(double seconds) const
{
    // The quoted path and "$@" pass every argument on unchanged. Because of exec, the exit code is
    // the real converter's.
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
    // Without qpdf, only the header and the trailer are checked.
    if (qpdf.isEmpty())
        return true;
    QProcess check;
    check.setProcessChannelMode(QProcess::MergedChannels);
    check.start(qpdf, {"--check", path});
    // A check still running after 30 s counts as invalid.
    return check.waitForFinished(30000) && check.exitStatus() == QProcess::NormalExit && check.exitCode() == 0;
}
